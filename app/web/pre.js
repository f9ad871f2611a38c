// Runs before the game: the URL's options become the command line, and window.tapheap
// gives a test the game's state (the saved progress is read in by the game's main).
(function () {
  // Only the options that make sense in a page; anything else in the URL is left alone.
  const flags = { autoplay: '--autoplay', dev: '--dev', stats: '--stats' };
  const values = { seed: '--seed', 'play-levels': '--play-levels' };
  const args = [];
  const params = new URLSearchParams(window.location.search);
  for (const [name, value] of params) {
    if (flags[name] && value !== '0' && value !== 'false') args.push(flags[name]);
    else if (values[name]) args.push(values[name], value);
  }
  Module.arguments = args;
  Module.canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  Module.setStatus = function (text) { if (status) status.textContent = text ? 'Loading\u2026' : ''; };
  Module.printErr = function (text) { console.error(text); };
  Module.onRuntimeInitialized = function () { if (status) status.remove(); };

  // Drawable pixels from the bottom left -> page coordinates, for touches.
  function pagePoint(p) {
    if (!p) return null;
    const c = Module.canvas, r = c.getBoundingClientRect();
    return { x: r.left + p[0] * r.width / c.width, y: r.top + (c.height - p[1]) * r.height / c.height };
  }
  function call(name, arg) {
    const f = Module['_' + name];
    if (!f) return null;
    let ptr;
    if (arg === undefined) ptr = f();
    else {
      const size = lengthBytesUTF8(arg) + 1, text = _malloc(size);
      stringToUTF8(arg, text, size);
      ptr = f(text);
      _free(text);
    }
    const json = UTF8ToString(ptr);
    _free(ptr);
    return JSON.parse(json);
  }
  window.tapheap = {
    ended: null,  // the exit status once a run with an end (autoplay) is over
    dump: function () { return call('tapheap_dump'); },
    nextTap: function () { return pagePoint(call('tapheap_next_tap')); },
    controlPoint: function (name) { return pagePoint(call('tapheap_control_point', name)); },
  };
  Module.tapheapEnded = function (code) { window.tapheap.ended = code; };
})();
