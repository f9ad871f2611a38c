#pragma once
// The game's painted pictures, registered with the engine's atlas painters (so a renderer
// built afterwards has them in its atlas), each 128 pixels square:
//  - "coin": a light disc with a ring, tinted by the image that shows it.
//  - "tick": a white check mark.
//  - "wood": the barrel's sides: six vertical staves with dark seams and grain, two iron
//    hoops; it fills the whole picture (a mesh's UVs pick the part they show).
//  - "hand": a white pointing hand with a dark rim, for the hints.
// Registered in this order, after the renderer's own UI pictures.

namespace app {

void RegisterPictures();

}  // namespace app
