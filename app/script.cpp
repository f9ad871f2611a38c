/*
 * Turns script text into timed actions and plays them back frame by frame. ParseScript cuts each
 * line into words, finds the event in a ScriptEvents table and has that entry's parser convert the
 * arguments into a closure, so a bad argument is reported with its file and line before any event
 * runs. ScriptPlayer then turns times into frame numbers, sorts by them and runs what is due on
 * each Deliver. Built-in closures act by queueing engine input or by calling the ScriptContext
 * they receive.
 */
#include "app/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "engine/compat/std_compat.h"
#include "engine/storage/resources.h"
#include "game/level/strict_json.h"

namespace app {
namespace {

// isspace counts '\r' as space, so lines ending in CRLF give the same words. The cast is needed
// because isspace is undefined for a negative char, which bytes above 127 can be.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

bool ParseDouble(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = engine::compat::FromChars(text.data(), end, out);
  // The whole word must be used up, so "1.5x" fails, and an infinity or NaN is refused even if it
  // parsed.
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

std::string Join(const std::vector<std::string>& words) {
  std::string s;
  for (auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Arguments are converted when the script is parsed and captured by value, so the action does not
// depend on the words outliving it.
ScriptAction Pointer(engine::PointerEventKind kind, const std::vector<std::string>& a) {
  int id = ParseIntArg(a[0], "ID");
  if (id < 0 || id > kMaxScriptPointerId)
    throw ScriptArgumentError("ID: " + a[0] + " is outside 0.." + std::to_string(kMaxScriptPointerId));
  engine::Vec2 pos{ParsePositionArg(a[1], "X"), ParsePositionArg(a[2], "Y")};
  return [kind, id, pos](ScriptContext&) { engine::Input::QueuePointer(kind, id, pos); };
}

}  // namespace

// The base class is initialised before the members, so f is still whole while the text is built
// and is moved from only afterwards.
ScriptError::ScriptError(std::string f, int l, const std::string& m)
    : std::runtime_error(l > 0 ? f + ":" + std::to_string(l) + ": " + m : f + ": " + m),
      file(std::move(f)),
      line(l),
      message(m) {}

float ParseNumberArg(const std::string& text, std::string_view param) {
  double v;
  if (!ParseDouble(text, v)) throw ScriptArgumentError(std::string(param) + ": '" + Excerpt(text) + "' is not a number");
  // Tested before the cast, because converting a double outside float's range is undefined: 1e39
  // is a valid double but stops here.
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw ScriptArgumentError(std::string(param) + ": " + Excerpt(text) + " is beyond a 32-bit number");
  return static_cast<float>(v);
}

float ParsePositionArg(const std::string& text, std::string_view param) {
  const float v = ParseNumberArg(text, param);
  if (std::fabs(v) > kMaxScriptPosition)
    throw ScriptArgumentError(std::string(param) + ": " + Excerpt(text) + " is farther than " +
                              std::to_string(static_cast<long>(kMaxScriptPosition)) + " pixels from the origin");
  return v;
}

int ParseIntArg(const std::string& text, std::string_view param) {
  int v;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars moves ptr past all the digits even when the value overflows. So 99999999999 gets
  // the range message, while 99999999999x falls through to the next check, as does 1.5 with its
  // unread ".5".
  if (ec == std::errc::result_out_of_range && ptr == end)
    throw ScriptArgumentError(std::string(param) + ": " + Excerpt(text) + " is out of range: a whole number from " +
                              std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX));
  if (ec != std::errc() || ptr != end)
    throw ScriptArgumentError(std::string(param) + ": '" + Excerpt(text) + "' is not a whole number");
  return v;
}

engine::Key ParseKeyArg(const std::string& text, std::string_view param) {
  engine::Key key = engine::KeyFromName(text);
  if (key == engine::Key::None) throw ScriptArgumentError(std::string(param) + ": unknown key '" + Excerpt(text) + "'");
  return key;
}

ScriptEvents ScriptEvents::Empty() { return ScriptEvents(EmptyTag{}); }

// The parsers index their words without checking the count. The parameter list registered beside
// each one is what ParseScript checks the count against first, so change the two together.
ScriptEvents::ScriptEvents() {
  using engine::PointerEventKind;
  const std::vector<std::string> pointer{"ID", "X", "Y"};
  Register("down", pointer, [](auto& a) { return Pointer(PointerEventKind::Down, a); });
  Register("drag", pointer, [](auto& a) { return Pointer(PointerEventKind::Drag, a); });
  Register("up", pointer, [](auto& a) { return Pointer(PointerEventKind::Up, a); });
  Register("exit", pointer, [](auto& a) { return Pointer(PointerEventKind::Exit, a); });
  Register("tap", {"X", "Y"}, [](auto& a) -> ScriptAction {
    engine::Vec2 pos{ParsePositionArg(a[0], "X"), ParsePositionArg(a[1], "Y")};
    // The release waits for the next frame, so press and release never share one: a tap due at
    // frame 30 is released at frame 31, ahead of that frame's own events.
    return [pos](ScriptContext& ctx) {
      engine::Input::QueuePointer(PointerEventKind::Down, 0, pos);
      ctx.NextFrame([pos](ScriptContext&) { engine::Input::QueuePointer(PointerEventKind::Up, 0, pos); });
    };
  });
  Register("mouse", {"X", "Y"}, [](auto& a) -> ScriptAction {
    engine::Vec2 pos{ParsePositionArg(a[0], "X"), ParsePositionArg(a[1], "Y")};
    return [pos](ScriptContext&) { engine::Input::QueueMouse(pos); };
  });
  Register("keydown", {"KEY"}, [](auto& a) -> ScriptAction {
    engine::Key key = ParseKeyArg(a[0], "KEY");
    return [key](ScriptContext&) { engine::Input::QueueKey(key, true); };
  });
  Register("keyup", {"KEY"}, [](auto& a) -> ScriptAction {
    engine::Key key = ParseKeyArg(a[0], "KEY");
    return [key](ScriptContext&) { engine::Input::QueueKey(key, false); };
  });
  Register("wheel", {"DY"}, [](auto& a) -> ScriptAction {
    const float steps = ParseNumberArg(a[0], "DY");
    return [steps](ScriptContext&) { engine::Input::QueueWheel(steps); };
  });
  Register("quit", {}, [](auto&) -> ScriptAction { return [](ScriptContext& ctx) { ctx.RequestQuit(); }; });
}

void ScriptEvents::Register(std::string name, std::vector<std::string> params, Parser parse) {
  // The name is copied into the entry first, because the next statement moves it away as the key.
  Type t{name, std::move(params), std::move(parse)};
  types_.insert_or_assign(std::move(name), std::move(t));
}

const ScriptEvents::Type* ScriptEvents::Find(std::string_view name) const {
  // The map's std::less<> comparator allows a lookup by string_view without building a string. The
  // result points into the table, so it must not outlive it.
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> ScriptEvents::Names() const {
  std::vector<std::string> names;
  for (auto& [name, t] : types_) names.push_back(name);
  return names;
}

double Script::LastTime() const {
  double last = 0;
  // Events stay in file order, which need not be time order, so the last element may not be the
  // latest.
  for (auto& e : events) last = std::max(last, e.time);
  return last;
}

Script ParseScript(std::string_view text, const std::string& file, const ScriptEvents& types) {
  if (text.size() > kMaxScriptBytes)
    throw ScriptError(file, 0, "the script is " + std::to_string(text.size()) + " bytes, more than the limit of " +
                                   std::to_string(kMaxScriptBytes));
  Script script;
  script.file = file;
  // A byte-order mark some editors put first is no part of the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  int lineNo = 0;
  size_t pos = 0;
  // With <=, empty text and the end of text after a final newline each give one blank line, which
  // is skipped; pos then passes size and the loop stops.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Not a text file, or one cut short: what follows would be read as something else.
    if (size_t nul = line.find('\0'); nul != std::string_view::npos)
      throw ScriptError(file, lineNo, "a NUL byte at column " + std::to_string(nul + 1) + ": a script is plain text");
    // Cuts at the first '#' even inside a word, and after the NUL test, so a NUL within a comment
    // is still an error.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto words = Words(line);
    if (words.empty()) continue;
    // Always throws, and the code below relies on that: type, for one, is dereferenced straight
    // after its null check.
    auto fail = [&](const std::string& message) { throw ScriptError(file, lineNo, message); };

    double time;
    // NaN has to be refused here, since it would pass both comparisons below.
    if (!ParseDouble(words[0], time)) fail("time '" + Excerpt(words[0]) + "' is not a number of seconds");
    if (time < 0) fail("time " + Excerpt(words[0]) + " is negative");
    if (time > kMaxScriptTime)
      fail("time " + Excerpt(words[0]) + " is later than " + std::to_string(static_cast<long>(kMaxScriptTime)) +
           " s (a day)");
    if (words.size() < 2) fail("no event after the time");
    const auto* type = types.Find(words[1]);
    if (!type) fail("unknown event '" + Excerpt(words[1]) + "'");
    std::vector<std::string> args(words.begin() + 2, words.end());
    // A last parameter in brackets ("[N]") may be left out.
    const bool lastOptional = !type->params.empty() && type->params.back().starts_with('[');
    // With parameters "A [N]", one or two words are accepted. The parser then gets the shorter
    // vector and must check its size before reading the last one.
    if (args.size() != type->params.size() && !(lastOptional && args.size() + 1 == type->params.size())) {
      std::string expected = type->params.empty() ? "no arguments"
                             : type->params.size() == 1
                                 ? "1 argument (" + Join(type->params) + ")"
                                 : std::to_string(type->params.size()) + " arguments (" + Join(type->params) + ")";
      fail(type->name + " takes " + expected + ", got " + std::to_string(args.size()));
    }
    ScriptAction action;
    try {
      action = type->parse(args);
    } catch (const ScriptArgumentError& e) {
      fail(type->name + " " + e.what());
    }
    script.events.push_back({time, lineNo, type->name, std::move(action)});
  }
  return script;
}

Script LoadScript(const std::filesystem::path& path, const ScriptEvents& types) {
  std::string text;
  try {
    text = engine::ReadRegularFile(path, kMaxScriptBytes, "script");
  } catch (const engine::FileReadError& e) {
    throw ScriptError(path.string(), 0, e.reason());
  }
  return ParseScript(text, path.string(), types);
}

int DeliveryFrame(double time, double step) {
  // The tolerance keeps a time such as 0.5 on frame 30 despite rounding in time / step.
  double frames = std::ceil(time / step - 1e-6);
  // Compared as doubles before the cast, which is undefined for values beyond int.
  if (frames >= static_cast<double>(INT_MAX)) return INT_MAX;
  return std::max(1, static_cast<int>(frames));
}

ScriptPlayer::ScriptPlayer(Script script, double step) {
  file_ = script.file;
  for (auto& e : script.events) due_.push_back({DeliveryFrame(e.time, step), e.line, std::move(e.action)});
  // Deliver stops at the first event of a later frame, so it needs this order; a stable sort keeps
  // file order within a frame.
  std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.frame < b.frame; });
}

void ScriptPlayer::Deliver(ScriptContext& context) {
  // The list is taken out before it runs, so an action that defers another one adds to the emptied
  // nextFrame_ for the following Deliver, not to the vector being looped over.
  auto deferred = std::move(nextFrame_);
  nextFrame_.clear();
  for (auto& a : deferred) a(context);
  int frame = context.frame();
  // <= also picks up events of earlier frames, should the context's frame number skip some.
  while (next_ < due_.size() && due_[next_].frame <= frame) {
    // next_ moves on before the action runs, so an event that throws is not run again.
    Due& d = due_[next_++];
    try {
      d.action(context);
    } catch (const ScriptDeliveryError& e) {
      throw ScriptError(file_, d.line, e.what());
    }
  }
}

// Deferred actions count too: a script ending in a tap is unfinished until its release has been
// delivered.
bool ScriptPlayer::Finished() const { return next_ >= due_.size() && nextFrame_.empty(); }

}  // namespace app
