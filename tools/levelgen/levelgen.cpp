// levelgen: makes level files from a few parameters and keeps only levels that the
// solver proves winnable, that the built-in player wins, whose greedy player's win rate
// lies in the wanted band, and that the careful player wins more often than the greedy
// one (unless both always win).
//
//   levelgen --out FILE [parameters]
//   levelgen --plan PLAN --dir DIR      one level per plan line: NAME then parameters
//
// Generated files are listed, with a hash of their text, in `generated.tsv` beside
// them. A file is only ever written when it does not exist yet, or when it is listed
// there and still has the listed hash (a generated level nobody has edited since):
// hand-made and hand-edited levels are never overwritten.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/level/level_file.h"
#include "tools/levelcheck/players.h"
#include "tools/levelcheck/solver.h"

namespace fs = std::filesystem;

namespace {

// Parameters of one level. A plan line starts from these defaults afresh, whatever the lines
// before it set.
struct Params {
  engine::IVec3 lattice{3, 3, 3};
  int32_t blocks = 18;
  int32_t symbols = 4;
  int32_t objectives = 9;       // objective blocks in all, a multiple of 3
  int32_t objectiveSymbols = 3;  // symbols the objectives name
  double bury = 0;              // 0 to 1: how strongly objective blocks are put deep in the heap
  double split = 0;             // 0 to 1: share of the threes with two blocks outside and one deep inside
  int32_t barrels = 0;
  int32_t gum = 0;
  double low = 0, high = 100;  // wanted win rate of the greedy player, in %
  int32_t plays = 100;         // seeded plays per player that measure it
  uint64_t seed = 1;
  int32_t tries = 400;
  bool zoomTutorial = false;
  float cameraZ = 0;  // 0: chosen from the lattice
  size_t budget = 20'000;  // solver states a kept level may need
};

// Failures of parameters, plan, manifest or writing; main turns them into exit status 2, apart
// from LevelError.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// 64-bit FNV-1a, used to notice edits. Changing it would make the hashes already listed differ,
// and CheckWritable would then refuse to rewrite those files.
uint64_t Fnv(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  // The unsigned char matters: a signed byte above 127 would be sign-extended and change the upper
  // bits in the xor.
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

std::string Hex(uint64_t v) {
  char text[20];
  // Padding to 16 digits gives each hash one spelling, which counts because hashes are compared as
  // text.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

std::string ReadText(const fs::path& file) {
  // Binary mode hashes the bytes as they lie on disk. A file that cannot be opened reads as empty
  // text.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// generated.tsv: NAME <tab> HASH <tab> PARAMETERS
class Manifest {
 public:
  explicit Manifest(fs::path dir) : file_(std::move(dir) / "generated.tsv") {
    // A manifest that does not exist yet reads as an empty list, so the first run in a directory
    // needs no preparation.
    std::ifstream in(file_);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      // Comments and blank lines count too, so the number in a message matches the line in an
      // editor.
      ++number;
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string name, hash, rest;
      if (!std::getline(fields, name, '\t') || !std::getline(fields, hash, '\t'))
        throw Error(file_.string() + ":" + std::to_string(number) + ": expected NAME<tab>HASH<tab>PARAMETERS");
      // The parameters may be missing; they are only kept for the reader and decide nothing.
      std::getline(fields, rest);
      // When a name is listed twice, the later line wins.
      entries_[name] = {hash, rest};
    }
  }
  // May `file` be written? Throws with the reason when it may not.
  void CheckWritable(const fs::path& file) const {
    // A new file needs no entry. An existing one has to pass both checks below: it is listed, and
    // its text still has the listed hash.
    if (!fs::exists(file)) return;
    // The key is the bare file name without its directory, because the manifest stands beside the
    // files it lists.
    const auto it = entries_.find(file.filename().string());
    if (it == entries_.end())
      throw Error(file.string() + ": exists and was not made by levelgen (not in " + file_.string() +
                  "); refusing to overwrite it");
    if (it->second.first != Hex(Fnv(ReadText(file))))
      throw Error(file.string() + ": was edited since levelgen made it (its hash differs from " + file_.string() +
                  "); refusing to overwrite it");
  }
  void Record(const fs::path& file, const std::string& text, const std::string& params) {
    entries_[file.filename().string()] = {Hex(Fnv(text)), params};
    // The whole list is rewritten for each level, sorted by name through the map. If a plan stops
    // halfway, the levels made before that are already listed.
    std::ofstream out(file_);
    out << "# Levels made by tools/levelgen: file, hash of its text, parameters. levelgen rewrites only\n"
           "# files listed here whose text still has the listed hash.\n";
    for (const auto& [name, entry] : entries_) out << name << '\t' << entry.first << '\t' << entry.second << '\n';
    if (!out) throw Error(file_.string() + ": cannot write");
  }

 private:
  fs::path file_;
  std::map<std::string, std::pair<std::string, std::string>> entries_;
};

std::string Vec(engine::IVec3 v) {
  return "{\"x\": " + std::to_string(v.x) + ", \"y\": " + std::to_string(v.y) + ", \"z\": " + std::to_string(v.z) + "}";
}

std::string ToJson(const LevelDefinition& level) {
  std::ostringstream o;
  // Keys and layout are fixed, so the same level always gives the same text and with it the same
  // hash.
  o << "{\n  \"levelObjectiveList\": [";
  for (size_t i = 0; i < level.levelObjectiveList.size(); ++i) {
    const LevelObjective& obj = level.levelObjectiveList[i];
    o << (i ? ", " : "") << "{\"blockType\": \"" << BlockTypeName(obj.blockType) << "\", \"count\": " << obj.count << "}";
  }
  o << "],\n  \"gridLength\": " << Vec(level.gridLength) << ",\n  \"randomBlockTypeCount\": 0,\n  \"levelDataList\": [\n";
  for (size_t i = 0; i < level.levelDataList.size(); ++i) {
    const LevelData& d = level.levelDataList[i];
    // The comma follows every entry but the last, as JSON allows no trailing one.
    o << "    {\"levelBlockData\": {\"blockType\": \"" << BlockTypeName(d.levelBlockData.blockType)
      << "\", \"featureType\": \"" << FeatureTypeName(d.levelBlockData.featureType) << "\"}, \"gridIndex\": "
      << Vec(d.gridIndex) << "}" << (i + 1 < level.levelDataList.size() ? "," : "") << "\n";
  }
  o << "  ],\n  \"useCameraRotation\": " << (level.useCameraRotation ? "true" : "false")
    << ",\n  \"closestCameraClamp\": 0,\n  \"farthestCameraClamp\": 0,\n  \"showTutorialZoom\": "
    << (level.showTutorialZoom ? "true" : "false") << ",\n  \"useCameraZ\": " << (level.useCameraZ ? "true" : "false")
    << ",\n  \"cameraZ\": " << level.cameraZ
    << ",\n  \"useLevelPosition\": false,\n  \"levelPosition\": {\"x\": 0, \"y\": 0, \"z\": 0}\n}\n";
  return o.str();
}

void CheckParams(const Params& p) {
  // The count is meant for the messages below; the sides are checked first so that it is in a
  // sensible range when it is used.
  const int64_t cells = int64_t{p.lattice.x} * p.lattice.y * p.lattice.z;
  if (p.lattice.x < 1 || p.lattice.y < 1 || p.lattice.z < 1 || p.lattice.x > 12 || p.lattice.y > 12 || p.lattice.z > 12)
    throw Error("--lattice: each side must be 1 to 12");
  // The upper bound is what lets Candidate finish its heap: a 3x3x3 lattice takes up to 27 blocks,
  // and with more the column draw would have no open column left.
  if (p.blocks < 3 || p.blocks > cells || p.blocks % 3 != 0)
    throw Error("--blocks: " + std::to_string(p.blocks) + " must be a multiple of 3 from 3 to the " +
                std::to_string(cells) + " cells of the lattice");
  // Each symbol gets at least one three, so 4 symbols need 12 blocks or more.
  if (p.symbols < 1 || p.symbols > kBlockTypeCount || p.symbols * 3 > p.blocks)
    throw Error("--symbols: " + std::to_string(p.symbols) + " must be 1 to 14 with three blocks each");
  if (p.objectiveSymbols < 1 || p.objectiveSymbols > p.symbols)
    throw Error("--objective-symbols: " + std::to_string(p.objectiveSymbols) + " must be 1 to --symbols");
  // Three objective symbols need 9 objective blocks or more. Whether the upper end fits depends on
  // how the threes fall, which only Candidate finds out.
  if (p.objectives < 3 * p.objectiveSymbols || p.objectives % 3 != 0)
    throw Error("--objectives: " + std::to_string(p.objectives) + " must be a multiple of 3, three per objective symbol");
  // A block carries at most one feature, so barrels and gum share the blocks between them.
  if (p.barrels < 0 || p.gum < 0 || p.barrels + p.gum > p.blocks)
    throw Error("--barrels, --gum: " + std::to_string(p.barrels + p.gum) + " features on " +
                std::to_string(p.blocks) + " blocks");
  if (p.low < 0 || p.high > 100 || p.low > p.high) throw Error("--band: expected LOW:HIGH within 0:100");
}

// One candidate level; empty when the parameters cannot be laid out with this seed.
LevelDefinition Candidate(const Params& p, std::mt19937_64& random) {
  // All draws come from the one generator in a fixed order. Adding, removing or moving a draw
  // changes the level that a given seed produces.
  LevelDefinition level;
  level.gridLength = p.lattice;
  // A mound: blocks stack from the floor, central columns a little more likely.
  std::vector<int32_t> height(static_cast<size_t>(p.lattice.x * p.lattice.z), 0);
  std::vector<double> weight(height.size());
  for (int32_t x = 0; x < p.lattice.x; ++x)
    for (int32_t z = 0; z < p.lattice.z; ++z) {
      const double dx = x - (p.lattice.x - 1) / 2.0, dz = z - (p.lattice.z - 1) / 2.0;
      // On a 3x3 floor the centre column weighs 1, a side 1 / 1.3 = 0.77 and a corner 1 / 1.6 =
      // 0.63.
      weight[static_cast<size_t>(x * p.lattice.z + z)] = 1.0 / (1.0 + 0.3 * (dx * dx + dz * dz));
    }
  for (int32_t placed = 0; placed < p.blocks;) {
    // The weights are copied for each block so that columns which have reached the top can be set
    // to 0 and are not drawn again.
    std::vector<double> w = weight;
    for (size_t c = 0; c < w.size(); ++c)
      if (height[c] >= p.lattice.y) w[c] = 0;
    const size_t c = std::discrete_distribution<size_t>(w.begin(), w.end())(random);
    ++height[c];
    ++placed;
  }
  // Each column is filled from the floor up to its height, so no block hangs over a hole. The list
  // runs layer by layer from the bottom.
  std::vector<engine::IVec3> cells;
  for (int32_t y = 0; y < p.lattice.y; ++y)
    for (int32_t z = 0; z < p.lattice.z; ++z)
      for (int32_t x = 0; x < p.lattice.x; ++x)
        if (height[static_cast<size_t>(x * p.lattice.z + z)] > y) cells.push_back({x, y, z});

  // Symbols: a random choice from the fourteen, three blocks at a time.
  std::vector<BlockType> all(AllBlockTypes().begin(), AllBlockTypes().end());
  std::shuffle(all.begin(), all.end(), random);
  // The first `objectiveSymbols` entries become the objectives; the code below relies on this
  // prefix more than once.
  std::vector<BlockType> chosen(all.begin(), all.begin() + p.symbols);
  std::vector<int32_t> threes(static_cast<size_t>(p.symbols), 1);
  // One three per symbol is already given. 18 blocks and 4 symbols make 6 threes, so 2 more are
  // dealt at random.
  for (int32_t left = p.blocks / 3 - p.symbols; left > 0; --left)
    ++threes[std::uniform_int_distribution<size_t>(0, threes.size() - 1)(random)];
  // Objectives on the first objective symbols, each a whole number of threes it has.
  std::vector<int32_t> asked(static_cast<size_t>(p.objectiveSymbols), 1);
  for (int32_t left = p.objectives / 3 - p.objectiveSymbols; left > 0; --left) {
    // Only symbols that have more threes than are asked of them can take another, so no objective
    // exceeds the blocks present.
    std::vector<size_t> room;
    for (size_t s = 0; s < asked.size(); ++s)
      if (asked[s] < threes[s]) room.push_back(s);
    // The objectives ask for more threes than the objective symbols received. The empty level
    // tells Generate to go on to the next seed, which may deal them differently.
    if (room.empty()) return {};
    ++asked[room[std::uniform_int_distribution<size_t>(0, room.size() - 1)(random)]];
  }
  for (size_t s = 0; s < asked.size(); ++s) level.levelObjectiveList.push_back({chosen[s], asked[s] * 3});

  // Objective blocks go deep with probability `bury`: cells sorted deepest first.
  std::vector<BlockType> bag;
  for (size_t s = 0; s < chosen.size(); ++s)
    for (int32_t k = 0; k < threes[s] * 3; ++k) bag.push_back(chosen[s]);
  std::shuffle(bag.begin(), bag.end(), random);
  std::vector<size_t> order(cells.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // This random order is the base of both sorts below, whose stability keeps it among cells of
  // equal rank. It also serves the final fill and the feature draws.
  std::shuffle(order.begin(), order.end(), random);
  const auto depth = [&](engine::IVec3 c) {
    const double dx = std::abs(c.x - (p.lattice.x - 1) / 2.0), dz = std::abs(c.z - (p.lattice.z - 1) / 2.0);
    return c.y - std::max(dx, dz);  // low and central is deep
  };
  std::vector<size_t> deepFirst = order;
  std::stable_sort(deepFirst.begin(), deepFirst.end(),
                   [&](size_t a, size_t b) { return depth(cells[a]) < depth(cells[b]); });
  // An empty entry marks a cell without a symbol. Buried objective blocks are placed first, then
  // the split threes, then the rest.
  std::vector<std::optional<BlockType>> symbolOf(cells.size());
  std::set<BlockType> objectiveSymbols(chosen.begin(), chosen.begin() + p.objectiveSymbols);
  std::vector<BlockType> rest;
  std::bernoulli_distribution buryIt(p.bury);
  size_t deepNext = 0;
  for (BlockType t : bag) {
    // The symbol is tested first, so blocks outside the objectives use up no random draw here.
    if (objectiveSymbols.contains(t) && buryIt(random)) {
      while (deepNext < deepFirst.size() && symbolOf[deepFirst[deepNext]]) ++deepNext;
      symbolOf[deepFirst[deepNext]] = t;
    } else {
      rest.push_back(t);
    }
  }
  // Split threes: two blocks where the heap is open, the third as deep as it goes, so a
  // pair waits in the tray while the player digs. Depth counts the layers to the
  // lattice's outside.
  std::vector<size_t> byLayer = order;
  const auto layers = [&](engine::IVec3 c) {
    // The smallest distance to one of the six outer faces: in a 5x5x5 lattice the centre gives 2
    // and a cell on a face gives 0.
    return std::min({c.x, p.lattice.x - 1 - c.x, c.y, p.lattice.y - 1 - c.y, c.z, p.lattice.z - 1 - c.z});
  };
  std::stable_sort(byLayer.begin(), byLayer.end(),
                   [&](size_t a, size_t b) { return layers(cells[a]) > layers(cells[b]); });
  std::vector<BlockType> loose;
  std::bernoulli_distribution splitIt(p.split);
  // Burying may already have taken blocks of a symbol, so the threes are formed from what is left
  // and need not match those dealt above.
  std::map<BlockType, int32_t> pending;  // blocks of each symbol not yet grouped into threes
  for (BlockType t : rest) pending[t]++;
  // Two cursors close in on each other: `deep` moves from the innermost cells outwards, `open`
  // stands one past the outermost cell still in play.
  size_t deep = 0, open = byLayer.size();
  for (BlockType t : rest) {
    // One draw decides for a whole three. With 6 blocks pending, two successes bring the count to
    // 0, and the symbol's remaining turns in this loop do nothing.
    if (pending[t] >= 3 && splitIt(random)) {
      pending[t] -= 3;
      while (deep < open && symbolOf[byLayer[deep]]) ++deep;
      while (open > deep && symbolOf[byLayer[open - 1]]) --open;
      if (deep + 2 < open) {
        symbolOf[byLayer[deep]] = t;
        symbolOf[byLayer[open - 1]] = t;
        symbolOf[byLayer[open - 2]] = t;
        continue;
      }
      // The three found no room, so it goes back and is spread at random with the loose blocks.
      pending[t] += 3;
    }
  }
  for (auto& [t, n] : pending)
    for (int32_t k = 0; k < n; ++k) loose.push_back(t);
  std::shuffle(loose.begin(), loose.end(), random);
  size_t r = 0;
  for (size_t c : order)
    if (!symbolOf[c]) symbolOf[c] = loose[r++];

  // Features: gum in small face-adjacent groups, barrels anywhere else.
  std::vector<FeatureType> feature(cells.size(), FeatureType::None);
  // Finds a cell's index from its coordinates; a neighbour that is not in the map lies outside the
  // heap.
  std::map<std::tuple<int, int, int>, size_t> at;
  for (size_t c = 0; c < cells.size(); ++c) at[{cells[c].x, cells[c].y, cells[c].z}] = c;
  // A draw that hits a taken cell uses up a turn. The guard ends the loop after 10000 turns, so a
  // nearly full heap may come out with fewer gummed blocks than asked.
  for (int32_t placed = 0, guard = 0; placed < p.gum && guard < 10000; ++guard) {
    size_t c = order[std::uniform_int_distribution<size_t>(0, order.size() - 1)(random)];
    if (feature[c] != FeatureType::None) continue;
    feature[c] = FeatureType::Gum;
    ++placed;
    // Grow the group by one neighbour now and then.
    static constexpr engine::IVec3 kFaces[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const engine::IVec3 n = cells[c] + kFaces[std::uniform_int_distribution<int>(0, 5)(random)];
    const auto it = at.find({n.x, n.y, n.z});
    // The count is tested again because the first block may have been the last one wanted. A group
    // grows to two blocks here at most; larger ones form when later draws land beside it.
    if (placed < p.gum && it != at.end() && feature[it->second] == FeatureType::None &&
        std::bernoulli_distribution(0.6)(random)) {
      feature[it->second] = FeatureType::Gum;
      ++placed;
    }
  }
  // Barrels come after the gum and take only plain blocks, so the two features never meet on one
  // block.
  for (int32_t placed = 0, guard = 0; placed < p.barrels && guard < 10000; ++guard) {
    size_t c = order[std::uniform_int_distribution<size_t>(0, order.size() - 1)(random)];
    if (feature[c] != FeatureType::None) continue;
    feature[c] = FeatureType::Barrel;
    ++placed;
  }
  for (size_t c = 0; c < cells.size(); ++c)
    level.levelDataList.push_back({{*symbolOf[c], feature[c]}, cells[c]});

  const int32_t wide = std::max(p.lattice.x, p.lattice.z);
  level.useCameraRotation = true;
  level.showTutorialZoom = p.zoomTutorial;
  // A heap up to 3 wide keeps the game's own camera distance unless one is given; a width of 5
  // gives -15.
  level.useCameraZ = wide >= 4 || p.cameraZ != 0;
  // Three units of distance per cell of width: the widest heap, seen corner on, still fits
  // the width of a 9:21 screen.
  level.cameraZ = p.cameraZ != 0 ? p.cameraZ : (wide >= 4 ? -3.0f * static_cast<float>(wide) : 0.0f);
  // A heap taller than it is wide is measured by its height instead: 3x9x3 gives -(8 + 9) = -17. A
  // distance given by the user is left alone.
  if (p.lattice.y > wide && p.cameraZ == 0) {
    level.useCameraZ = true;
    level.cameraZ = -(8.0f + p.lattice.y);
  }
  return level;
}

// `share` is the greedy win rate in percent, not 0 to 1, and `seed` is the one that made this very
// candidate.
struct Kept {
  LevelDefinition level;
  double share = 0;
  uint64_t seed = 0;
};

Kept Generate(const Params& p, const std::string& name) {
  CheckParams(p);
  // Both start outside 0 to 100, so the first measured rate replaces them. If `highestSeen` is
  // still negative at the end, no candidate got as far as the measurement.
  double lowestSeen = 101, highestSeen = -1;  // shares of the winnable candidates, for the message
  for (int32_t attempt = 0; attempt < p.tries; ++attempt) {
    // Seed 1 tries 7919, 7920 and so on, seed 2 starts at 15838. Neighbouring seeds share
    // candidates only when more than 7919 tries are allowed.
    const uint64_t seed = p.seed * 7919 + static_cast<uint64_t>(attempt);
    std::mt19937_64 random(seed);
    LevelDefinition level = Candidate(p, random);
    if (level.levelDataList.empty()) continue;
    const SolveResult solved = Solve(level, SolveOptions{kDefaultTraySlotCount, 0, p.budget});
    if (solved.verdict != Verdict::Winnable) continue;
    // The built-in player must win it too, as the game's autoplay does.
    if (PlayLevel(level).outcome != PlayOutcome::Won) continue;
    // A second play with `exposedOnly` set has to be won as well.
    PlayOptions exposed;
    exposed.exposedOnly = true;
    if (PlayLevel(level, exposed).outcome != PlayOutcome::Won) continue;
    // A quick look first: most candidates miss the band by far.
    const int32_t quick = std::min(p.plays, 30);
    // The plays use seed 1, the default of levelcheck's figures, so with equal plays and slots its
    // table shows the same rate.
    const double rough = WinRate(Player::Greedy, level, quick, 1) * 100;
    const double margin = 100.0 * 2.5 / std::sqrt(static_cast<double>(quick));  // about 2.5 standard errors at worst
    lowestSeen = std::min(lowestSeen, rough);
    highestSeen = std::max(highestSeen, rough);
    // With 30 plays the margin is 45.6 points: for a band of 0:40, a rough rate of 90 is dropped
    // because 44.4 is still above 40, while 80 goes on to the full measurement.
    if (rough + margin < p.low || rough - margin > p.high) continue;
    const double share = WinRate(Player::Greedy, level, p.plays, 1) * 100;
    if (share < p.low || share > p.high) continue;
    // The careful player has to be strictly better. When the greedy one wins every play nobody can
    // be, so that case passes without measuring.
    if (share < 100 && WinRate(Player::Careful, level, p.plays, 1) * 100 <= share) continue;
    return {std::move(level), share, seed};
  }
  throw Error(name + ": no level in the band " + std::to_string(static_cast<int>(p.low)) + ":" +
              std::to_string(static_cast<int>(p.high)) + " after " + std::to_string(p.tries) +
              " tries (" + (highestSeen < 0 ? std::string("no winnable candidate")
                                  : "winnable candidates won " + std::to_string(static_cast<int>(lowestSeen)) + "% to " +
                                        std::to_string(static_cast<int>(highestSeen)) + "%") +
              "); widen --band or change the parameters");
}

// Adds the options of one level to `app`.
void AddParams(CLI::App& app, Params& p, std::string& lattice, std::string& band, bool required) {
  // The options write straight into the caller's variables, which have to outlive the parsing.
  // `required` is set for plan lines only: on the command line --plan works without a lattice.
  app.add_option("--lattice", lattice, "lattice size XxYxZ")->required(required);
  app.add_option("--blocks", p.blocks, "blocks in the heap (a multiple of 3)")->required(required);
  app.add_option("--symbols", p.symbols, "symbols used (1 to 14)");
  app.add_option("--objectives", p.objectives, "objective blocks in all (a multiple of 3)");
  app.add_option("--objective-symbols", p.objectiveSymbols, "symbols the objectives name");
  app.add_option("--bury", p.bury, "0 to 1: put objective blocks deep in the heap")->check(CLI::Range(0.0, 1.0));
  app.add_option("--split", p.split, "0 to 1: share of threes with two blocks outside and one deep inside")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--barrels", p.barrels, "blocks in barrels");
  app.add_option("--gum", p.gum, "gummed blocks");
  app.add_option("--band", band, "wanted win rate of the greedy player, LOW:HIGH in %");
  app.add_option("--plays", p.plays, "seeded plays per player that measure the win rates")->check(CLI::Range(1, 100000));
  app.add_option("--seed", p.seed, "seed of the first try");
  app.add_option("--tries", p.tries, "candidates tried before giving up")->check(CLI::Range(1, 100000));
  app.add_flag("--zoom-tutorial", p.zoomTutorial, "the level teaches the zoom");
  app.add_option("--camera-z", p.cameraZ, "camera distance (negative; default from the lattice)");
  app.add_option("--budget", p.budget, "solver states a kept level may need")->check(CLI::Range(size_t{1}, size_t{10'000'000}));
}

void ParseDerived(Params& p, const std::string& lattice, const std::string& band) {
  char x1 = 0, x2 = 0;
  std::istringstream l(lattice);
  // Reading the last number of "4x4x4" reaches the end of the text. Anything after it, as in
  // "4x4x4a", leaves the end unreached and is refused.
  if (!(l >> p.lattice.x >> x1 >> p.lattice.y >> x2 >> p.lattice.z) || x1 != 'x' || x2 != 'x' || !l.eof())
    throw Error("--lattice: expected XxYxZ such as 4x4x4, got '" + lattice + "'");
  // Without a band the limits keep their defaults of 0 and 100, which accept any rate.
  if (!band.empty()) {
    char colon = 0;
    std::istringstream b(band);
    if (!(b >> p.low >> colon >> p.high) || colon != ':' || !b.eof())
      throw Error("--band: expected LOW:HIGH such as 20:60, got '" + band + "'");
  }
}

void WriteLevel(const fs::path& file, const Params& p, const std::string& params, Manifest& manifest) {
  // Asked before the search, which can take long, so a file that may not be replaced fails at
  // once.
  manifest.CheckWritable(file);
  const Kept kept = Generate(p, file.string());
  const std::string text = ToJson(kept.level);
  // Runs before the file is opened, so a text that fails to load leaves an existing file as it
  // was.
  ParseLevelText(text, file.string());  // what is written loads
  // Binary mode keeps the bytes equal to the text that is hashed; translated line ends would look
  // like an edit on the next run.
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw Error(file.string() + ": cannot write");
  // The file is closed before it is listed, so the manifest names it only once its text has been
  // handed over.
  out.close();
  manifest.Record(file, text, params);
  char share[16];
  std::snprintf(share, sizeof share, "%.0f%%", kept.share);
  std::cout << file.string() << ": " << kept.level.levelDataList.size() << " blocks, the greedy player wins "
            << share << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Makes levels from a few parameters and keeps those the solver proves winnable, the built-in "
               "player wins, the greedy player wins within the wanted band, and the careful player wins more often "
               "than the greedy one."};
  std::string out, plan, dir, lattice, band;
  Params p;
  app.add_option("--out", out, "the level file to write");
  app.add_option("--plan", plan, "a plan: one level per line, NAME then the options of one level");
  app.add_option("--dir", dir, "where the plan's levels go");
  AddParams(app, p, lattice, band, false);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    // A plan takes precedence: when --out is given as well, it is not used, and neither are the
    // level options on the command line.
    if (!plan.empty()) {
      if (dir.empty()) throw Error("--plan needs --dir");
      // Read once and shared by all lines, so each Record keeps the entries of the lines before
      // it.
      Manifest manifest(dir);
      std::ifstream in(plan);
      if (!in) throw Error(plan + ": cannot read the plan");
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        const std::string where = plan + ":" + std::to_string(number);
        std::istringstream words(line);
        std::vector<std::string> args;
        for (std::string w; words >> w;) {
          // A word that starts with # ends the line, so a comment may also follow the options.
          if (w[0] == '#') break;
          args.push_back(w);
        }
        if (args.empty()) continue;
        const std::string name = args[0];
        // A slash would lead out of --dir, while the manifest there knows its files by their bare
        // names.
        if (name.find('/') != std::string::npos || fs::path(name).extension() != ".json")
          throw Error(where + ": level name '" + name + "' must be a plain file name ending in .json");
        // A new parser and new parameters for each line, so no option carries over from the line
        // above.
        CLI::App one{"plan line"};
        Params lp;
        std::string lLattice, lBand;
        AddParams(one, lp, lLattice, lBand, true);
        std::vector<std::string> rest(args.begin() + 1, args.end());
        // CLI11 takes the arguments of a vector from its back, so they have to be passed in
        // reverse.
        std::reverse(rest.begin(), rest.end());
        try {
          one.parse(rest);
          ParseDerived(lp, lLattice, lBand);
        } catch (const CLI::ParseError& e) {
          // Thrown again with the plan's name and line number, which the parser does not know.
          throw Error(where + ": " + e.what());
        } catch (const Error& e) {
          throw Error(where + ": " + e.what());
        }
        std::string params;
        // Joined by single spaces, without the name and any comment: the form kept in the
        // manifest.
        for (size_t i = 1; i < args.size(); ++i) params += (i > 1 ? " " : "") + args[i];
        // The first line that fails ends the run; levels already written stay. Running the plan
        // again makes them anew, as their hashes still match.
        WriteLevel(fs::path(dir) / name, lp, params, manifest);
      }
      return 0;
    }
    if (out.empty()) throw Error("give --out FILE (one level) or --plan PLAN --dir DIR");
    // The parser leaves the lattice optional because of --plan, so it is demanded here. The block
    // count falls back to its default.
    if (lattice.empty()) throw Error("--lattice is required with --out");
    ParseDerived(p, lattice, band);
    const fs::path file(out);
    // A bare file name has no parent path, so the manifest then goes into the current directory.
    Manifest manifest(file.has_parent_path() ? file.parent_path() : fs::path("."));
    std::string params;
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Skips the word and the file name after it, so the listed parameters tell how the level was
      // made and not where it went.
      if (a == "--out") {
        ++i;
        continue;
      }
      params += (params.empty() ? "" : " ") + a;
    }
    WriteLevel(file, p, params, manifest);
  } catch (const Error& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  } catch (const LevelError& e) {
    std::cerr << "error: " << e.what() << "\n";
    // LevelError leads to 1, so a script can tell a level text that does not load from wrong
    // parameters.
    return 1;
  }
  return 0;
}
