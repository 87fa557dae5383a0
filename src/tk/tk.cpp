#include "tk/tk.h"

// Tk hands out its display; the binding watches the root window through Xlib itself.
#include <X11/Xlib.h>
#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <unordered_map>

#include "base/exception_trace.h"
#include "base/utf8.h"

namespace qm {
namespace tk_detail {

struct State;

// One registered C++ callback behind a Tcl command.
struct Entry {
  State* st = nullptr;
  std::string name;
  std::string owner;     // widget path whose destruction frees it; empty: none
  std::string group;     // binding slot ("bind\x1f.t"), empty for plain commands
  std::string sequence;  // event sequence of a binding
  std::string where;     // for error traces
  Callback fn;
  Tcl_Command token = nullptr;
  bool binding = false;  // may answer kBreak
  int depth = 0;         // calls under way; deletion waits for them
  bool dead = false;
};

struct TimerEntry {
  std::uint64_t id = 0;
  Tcl_TimerToken token = nullptr;  // none for an idle call
  bool idle = false;
  Callback fn;
  std::string where;
  TimerTable* table = nullptr;
};

struct TimerTable {
  State* st = nullptr;
  std::unordered_map<std::uint64_t, std::unique_ptr<TimerEntry>> timers;
  std::uint64_t next_id = 1;
};

struct State {
  Tcl_Interp* interp = nullptr;
  Tcl_Encoding utf8 = nullptr;
  Tk_Window main = nullptr;
  Display* display = nullptr;
  Tk_ErrorHandler x_errors = nullptr;
  std::thread::id thread;
  ErrorSink sink;
  bool closing = false;
  bool root_alive = false;
  // Another X client destroyed the root's X window.
  bool root_lost = false;
  Window watched_wrapper = 0;
  std::function<void()> on_root_lost;
  std::uint64_t next_command = 1;
  std::unordered_map<std::string, Entry*> entries;
  std::unordered_map<std::string, std::vector<Entry*>> by_owner;
  std::unordered_map<std::string, std::vector<Entry*>> by_group;
  // Commands of destroyed widgets, freed once the destroy event has been handled (a <Destroy>
  // binding of the widget itself may still be waiting to run).
  std::vector<std::string> doomed;
  bool idle_scheduled = false;
  // The X windows of this interpreter most recently reported destroyed, newest last.
  std::deque<unsigned long> destroyed;
};

}  // namespace tk_detail

using tk_detail::Entry;
using tk_detail::State;
using tk_detail::TimerEntry;
using tk_detail::TimerTable;

namespace {

std::mutex g_class_mutex;
std::string g_app_class;
thread_local std::vector<State*> t_live;

bool plain_ascii(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0 || b >= 0x80) return false;
  }
  return true;
}

// UTF-8 into Tcl's internal form (surrogate pairs above the BMP, C0 80 for NUL).
Tcl_Obj* to_obj(State& st, std::string_view s) {
  if (plain_ascii(s)) return Tcl_NewStringObj(s.data(), static_cast<int>(s.size()));
  std::string clean;
  if (!utf8_valid(s)) {
    clean = utf8_sanitize(s);
    s = clean;
  }
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(st.utf8, s.data(), static_cast<int>(s.size()), &ds);
  Tcl_Obj* o = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return o;
}

std::string from_bytes(State& st, const char* p, int n) {
  std::string_view raw(p, static_cast<std::size_t>(n));
  if (plain_ascii(raw)) return std::string(raw);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(st.utf8, p, n, &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  if (utf8_valid(out)) return out;
  // A widget index can split a surrogate pair; the half left over becomes one U+FFFD.
  std::string fixed;
  fixed.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b1 = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
    const auto b2 = i + 2 < out.size() ? static_cast<unsigned char>(out[i + 2]) : 0;
    if (static_cast<unsigned char>(out[i]) == 0xED && b1 >= 0xA0 && b1 <= 0xBF && b2 >= 0x80 &&
        b2 <= 0xBF) {
      fixed += "\xEF\xBF\xBD";
      i += 2;
    } else {
      fixed.push_back(out[i]);
    }
  }
  return utf8_sanitize(fixed);
}

std::string from_obj(State& st, Tcl_Obj* o) {
  int n = 0;
  const char* p = Tcl_GetStringFromObj(o, &n);
  return from_bytes(st, p, n);
}

std::string result_text(State& st) { return from_obj(st, Tcl_GetObjResult(st.interp)); }

void check_thread(const State& st) {
  if (std::this_thread::get_id() != st.thread)
    throw TclError("Tk used from a thread other than the one that created it");
}

// Owns the references of the words of one call.
class ObjVec {
 public:
  ObjVec() = default;
  ~ObjVec() {
    for (Tcl_Obj* o : objs_) Tcl_DecrRefCount(o);
  }
  ObjVec(const ObjVec&) = delete;
  ObjVec& operator=(const ObjVec&) = delete;
  void push(Tcl_Obj* o) {
    Tcl_IncrRefCount(o);
    try {
      objs_.push_back(o);
    } catch (...) {
      Tcl_DecrRefCount(o);
      throw;
    }
  }
  int size() const { return static_cast<int>(objs_.size()); }
  Tcl_Obj* const* data() const { return objs_.data(); }

 private:
  std::vector<Tcl_Obj*> objs_;
};

// Holds one reference to a Tcl result.
class ObjRef {
 public:
  explicit ObjRef(Tcl_Obj* o) : o_(o) { Tcl_IncrRefCount(o_); }
  ~ObjRef() { Tcl_DecrRefCount(o_); }
  ObjRef(const ObjRef&) = delete;
  ObjRef& operator=(const ObjRef&) = delete;
  Tcl_Obj* get() const { return o_; }

 private:
  Tcl_Obj* o_;
};

std::unique_ptr<ObjRef> eval(State& st, const ObjVec& words) {
  check_thread(st);
  if (words.size() == 0) throw TclError("empty Tcl call");
  const int code = Tcl_EvalObjv(st.interp, words.size(), words.data(), TCL_EVAL_GLOBAL);
  if (code != TCL_OK) {
    std::string msg = result_text(st);
    Tcl_ResetResult(st.interp);
    if (msg.empty()) msg = "Tcl returned code " + std::to_string(code);
    throw TclError(msg);
  }
  auto r = std::make_unique<ObjRef>(Tcl_GetObjResult(st.interp));
  Tcl_ResetResult(st.interp);
  return r;
}

template <class Range>
std::unique_ptr<ObjRef> eval_words(State& st, const Range& words) {
  // Before any word is made: Tcl objects made on another thread would fill that thread's own Tcl
  // data, which nothing frees.
  check_thread(st);
  ObjVec objs;
  for (const auto& w : words) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(w)>, Arg>)
      objs.push(to_obj(st, w.text()));
    else
      objs.push(to_obj(st, w));
  }
  return eval(st, objs);
}

std::vector<std::string> list_elements(State& st, Tcl_Obj* list) {
  int n = 0;
  Tcl_Obj** elems = nullptr;
  if (Tcl_ListObjGetElements(st.interp, list, &n, &elems) != TCL_OK) {
    std::string msg = result_text(st);
    Tcl_ResetResult(st.interp);
    throw TclError(msg);
  }
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(from_obj(st, elems[i]));
  return out;
}

void write_stderr(const std::string& trace) {
  std::fputs(trace.c_str(), stderr);
  std::fflush(stderr);
}

void report(State& st, const std::string& trace) {
  if (!st.sink) {
    write_stderr(trace);
    return;
  }
  try {
    st.sink(trace);
  } catch (...) {
    write_stderr(trace);
  }
}

void unlink_from(std::unordered_map<std::string, std::vector<Entry*>>& map, const std::string& key,
                 Entry* e) {
  auto it = map.find(key);
  if (it == map.end()) return;
  auto& v = it->second;
  v.erase(std::remove(v.begin(), v.end(), e), v.end());
  if (v.empty()) map.erase(it);
}

// Tcl deletes the command (our forget, `rename`, or the end of the interpreter).
void on_command_deleted(ClientData cd) {
  auto* e = static_cast<Entry*>(cd);
  State& st = *e->st;
  st.entries.erase(e->name);
  if (!e->owner.empty()) unlink_from(st.by_owner, e->owner, e);
  if (!e->group.empty()) unlink_from(st.by_group, e->group, e);
  e->token = nullptr;
  if (e->depth > 0)
    e->dead = true;
  else
    delete e;
}

void free_command(State& st, const std::string& name) {
  auto it = st.entries.find(name);
  if (it == st.entries.end()) return;
  Tcl_DeleteCommandFromToken(st.interp, it->second->token);  // calls on_command_deleted
}

int dispatch(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* e = static_cast<Entry*>(cd);
  State& st = *e->st;
  std::string result;
  bool ok = true;
  ++e->depth;
  try {
    Args args;
    args.reserve(static_cast<std::size_t>(objc > 0 ? objc - 1 : 0));
    for (int i = 1; i < objc; ++i) args.push_back(from_obj(st, objv[i]));
    result = e->fn(args);
  } catch (...) {
    ok = false;
    report(st, exception_trace(e->where, std::current_exception()));
  }
  --e->depth;
  const bool binding = e->binding;
  if (e->dead && e->depth == 0) delete e;
  Tcl_ResetResult(interp);
  if (!ok) return TCL_OK;
  if (binding && result == kBreak) return TCL_BREAK;
  if (!result.empty()) {
    try {
      Tcl_SetObjResult(interp, to_obj(st, result));
    } catch (...) {
      report(st, exception_trace("result of a callback", std::current_exception()));
    }
  }
  return TCL_OK;
}

void free_doomed(ClientData cd) {
  auto& st = *static_cast<State*>(cd);
  st.idle_scheduled = false;
  std::vector<std::string> names;
  names.swap(st.doomed);
  for (const auto& n : names) free_command(st, n);
}

// The window an event of the structure kinds is about (for the events reported to a parent, the
// child); none for other kinds.
Window event_subject(const XEvent& ev) {
  switch (ev.type) {
    case ConfigureNotify: return ev.xconfigure.window;
    case MapNotify: return ev.xmap.window;
    case UnmapNotify: return ev.xunmap.window;
    case DestroyNotify: return ev.xdestroywindow.window;
    case GravityNotify: return ev.xgravity.window;
    case ReparentNotify: return ev.xreparent.window;
    case CirculateNotify: return ev.xcirculate.window;
    case CreateNotify: return ev.xcreatewindow.window;
    default: return 0;
  }
}

// Tk never asks the server about the root's own X window (it knows what it did to it), so a
// destruction by another client goes unseen, and every later redraw into the dead windows fails.
// Once the root's wrapper is mapped, it is also watched for what happens to its child; those
// reports are this watch's alone and go no further into Tk.
bool watch_root(State& st, const XEvent& ev) {
  if (!st.root_alive || !Tk_WindowId(st.main)) return false;
  const Window subject = event_subject(ev);
  if (!subject) return false;
  if (!st.watched_wrapper) {
    if (ev.type != MapNotify || subject != ev.xmap.event) return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(st.display, Tk_WindowId(st.main), &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (parent != subject || parent == root) return false;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(st.display, parent, &a)) return false;
    XSelectInput(st.display, parent, a.your_event_mask | SubstructureNotifyMask);
    st.watched_wrapper = parent;
    return false;
  }
  if (ev.xany.window != st.watched_wrapper || subject == st.watched_wrapper) return false;
  if (ev.type == DestroyNotify && subject == Tk_WindowId(st.main) && !st.root_lost) {
    st.root_lost = true;
    try {
      if (st.on_root_lost) st.on_root_lost();
    } catch (...) {
      report(st, exception_trace("root window lost", std::current_exception()));
    }
    if (st.root_alive) Tk_DestroyWindow(st.main);
  }
  return true;
}

// Enough for the windows of one toplevel and its children.
constexpr std::size_t kDestroyedKept = 64;

// Tk sends DestroyNotify through its handlers for every widget it destroys, children included.
int on_x_event(ClientData cd, XEvent* ev) {
  auto& st = *static_cast<State*>(cd);
  if (st.closing) return 0;
  if (watch_root(st, *ev)) return 1;
  if (ev->type != DestroyNotify) return 0;
  Tk_Window w = Tk_IdToWindow(ev->xany.display, ev->xdestroywindow.window);
  if (!w || Tk_Interp(w) != st.interp) return 0;
  st.destroyed.push_back(ev->xdestroywindow.window);
  if (st.destroyed.size() > kDestroyedKept) st.destroyed.pop_front();
  if (w == st.main) st.root_alive = false;
  const char* path = Tk_PathName(w);
  if (!path) return 0;
  auto it = st.by_owner.find(path);
  if (it == st.by_owner.end()) return 0;
  for (Entry* e : it->second) {
    e->owner.clear();
    st.doomed.push_back(e->name);
  }
  st.by_owner.erase(it);
  if (!st.idle_scheduled) {
    st.idle_scheduled = true;
    Tcl_DoWhenIdle(free_doomed, &st);
  }
  return 0;
}

int on_background_error(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto& st = *static_cast<State*>(cd);
  try {
    std::string msg = objc > 1 ? from_obj(st, objv[1]) : std::string();
    std::string info;
    if (objc > 2) {
      Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
      Tcl_IncrRefCount(key);
      Tcl_Obj* value = nullptr;
      if (Tcl_DictObjGet(interp, objv[2], key, &value) == TCL_OK && value) info = from_obj(st, value);
      Tcl_DecrRefCount(key);
    }
    std::string trace = "Tcl background error\n";
    if (!info.empty()) trace += info + "\n";
    trace += "TclError: " + msg + "\n";
    report(st, trace);
  } catch (...) {
    write_stderr("Tcl background error (unreported)\n");
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

std::string x_error_trace(XErrorEvent* ev) {
  char text[256] = "";
  XGetErrorText(ev->display, ev->error_code, text, sizeof text);  // local tables, no request
  char detail[160];
  std::snprintf(detail, sizeof detail, " (code %d), request %d.%d, resource 0x%lx, serial %lu",
                static_cast<int>(ev->error_code), static_cast<int>(ev->request_code),
                static_cast<int>(ev->minor_code), static_cast<unsigned long>(ev->resourceid),
                static_cast<unsigned long>(ev->serial));
  return std::string("X error on Tk's display\nXError: ") + text + detail + "\n";
}

// Xlib's default handler ends the process at the first protocol error. Tk's own handlers (around
// the requests Tk expects to fail) come first; whatever they leave ends here. It runs inside Xlib,
// so it makes no request; the State is looked up, never held, as errors of earlier requests may
// still come after the Tk object is gone.
int on_x_error(ClientData, XErrorEvent* ev) {
  // A window Tk still knows that someone else destroyed: Tk ignores it until it has cleaned up.
  if (ev->error_code == BadWindow && Tk_IdToWindow(ev->display, ev->resourceid)) return 0;
  try {
    const std::string trace = x_error_trace(ev);
    for (auto it = t_live.rbegin(); it != t_live.rend(); ++it)
      if ((*it)->display == ev->display) {
        // Once the root's windows are gone, tearing down and drawing into them fails by the hundred.
        if ((*it)->root_lost) return 0;
        // Requests Tk sent before it learnt that another client destroyed a window of its own
        // (unmapping a toplevel whose wrapper went) fail once it has cleaned up: nothing is wrong.
        const std::deque<unsigned long>& gone = (*it)->destroyed;
        if (ev->error_code == BadWindow && std::find(gone.begin(), gone.end(), ev->resourceid) != gone.end())
          return 0;
        report(**it, trace);
        return 0;
      }
    write_stderr(trace);
  } catch (...) {
    write_stderr("X error on Tk's display (unreported)\n");
  }
  return 0;
}

void fire_timer(ClientData cd);

// Takes a pending timer or idle call out of Tcl's queue.
void drop_timer(TimerEntry& te) {
  if (te.idle)
    Tcl_CancelIdleCall(fire_timer, &te);
  else
    Tcl_DeleteTimerHandler(te.token);
}

void fire_timer(ClientData cd) {
  auto* te = static_cast<TimerEntry*>(cd);
  TimerTable& table = *te->table;
  auto node = table.timers.extract(te->id);
  if (node.empty()) return;
  std::unique_ptr<TimerEntry> owned = std::move(node.mapped());
  State& st = *table.st;
  try {
    owned->fn(Args{});
  } catch (...) {
    report(st, exception_trace(owned->where, std::current_exception()));
  }
}

bool valid_field(const std::string& f) {
  if (f.size() != 2 || f[0] != '%') return false;
  const char c = f[1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#' || c == '%';
}

bool tcl_special(char c) {
  switch (c) {
    case '{': case '}': case '[': case ']': case '$': case '"': case ';': case '\\':
    case ' ': case '\t': case '\n': case '\r': case '\f': case '\v': case '\0':
      return true;
    default:
      return false;
  }
}

}  // namespace

Arg::Arg(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  text_.assign(buf, r.ptr);
}

std::string tcl_list(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& s = items[i];
    if (i) out.push_back(' ');
    if (s.empty()) {
      out += "{}";
      continue;
    }
    const bool hash = i == 0 && s[0] == '#';  // would read as a comment
    if (!hash && std::none_of(s.begin(), s.end(), tcl_special)) {
      out += s;
      continue;
    }
    if (hash) out.push_back('\\');
    for (char c : s) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\f': out += "\\f"; break;
        case '\v': out += "\\v"; break;
        case '\0': out += "\\x00"; break;
        default:
          if (tcl_special(c)) out.push_back('\\');
          out.push_back(c);
      }
    }
  }
  return out;
}

void set_app_class(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(g_class_mutex);
    g_app_class = name;
  }
  if (name.empty()) return;
  for (State* st : t_live)
    if (st->root_alive) Tk_SetClass(st->main, Tk_GetUid(name.c_str()));
}

bool ring_bell() {
  if (t_live.empty()) return false;
  State& st = *t_live.back();
  if (!st.root_alive) return false;
  try {
    ObjVec w;
    w.push(Tcl_NewStringObj("bell", -1));
    eval(st, w);
    return true;
  } catch (...) {
    return false;
  }
}

_XDisplay* live_x_display() {
  if (t_live.empty()) return nullptr;
  State& st = *t_live.back();
  return st.root_alive ? Tk_Display(st.main) : nullptr;
}

// ---- timers ----

void TimerHandle::cancel() {
  auto table = table_.lock();
  if (!table) return;
  check_thread(*table->st);
  auto it = table->timers.find(id_);
  if (it == table->timers.end()) return;
  drop_timer(*it->second);
  table->timers.erase(it);
}

bool TimerHandle::pending() const {
  auto table = table_.lock();
  return table && table->timers.count(id_) != 0;
}

// ---- Tk ----

Tk::Tk(TkOptions options) : st_(std::make_unique<State>()), timers_(std::make_shared<TimerTable>()) {
  static std::once_flag once;
  std::call_once(once, [] { Tcl_FindExecutable(nullptr); });
  State& st = *st_;
  st.thread = std::this_thread::get_id();
  st.sink = std::move(options.error_sink);
  timers_->st = &st;
  st.interp = Tcl_CreateInterp();
  auto fail = [&](const std::string& what) {
    std::string msg = what + ": " + Tcl_GetStringResult(st.interp);
    Tcl_DeleteInterp(st.interp);
    st.interp = nullptr;
    throw TclError(msg);
  };
  if (Tcl_Init(st.interp) != TCL_OK) fail("Tcl cannot start");
  st.utf8 = Tcl_GetEncoding(st.interp, "utf-8");
  if (!st.utf8) fail("Tcl has no utf-8 encoding");

  // Tk reads its application name from argv, like wish.
  Tcl_Obj* argv = Tcl_NewListObj(0, nullptr);
  Tcl_ListObjAppendElement(nullptr, argv, Tcl_NewStringObj("-name", -1));
  Tcl_ListObjAppendElement(nullptr, argv, to_obj(st, options.app_name));
  Tcl_SetVar2Ex(st.interp, "argv", nullptr, argv, TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(st.interp, "argc", nullptr, Tcl_NewIntObj(2), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(st.interp, "argv0", nullptr, to_obj(st, options.app_name), TCL_GLOBAL_ONLY);
  if (Tk_Init(st.interp) != TCL_OK) {
    Tcl_FreeEncoding(st.utf8);
    st.utf8 = nullptr;
    fail("Tk cannot start");
  }
  st.main = Tk_MainWindow(st.interp);
  st.root_alive = st.main != nullptr;

  std::string cls = options.class_name;
  if (cls.empty()) {
    std::lock_guard<std::mutex> lock(g_class_mutex);
    cls = g_app_class;
  }
  if (!cls.empty() && st.main) Tk_SetClass(st.main, Tk_GetUid(cls.c_str()));

  Tk_CreateGenericHandler(on_x_event, &st);
  if (st.main) {
    st.display = Tk_Display(st.main);
    st.x_errors = Tk_CreateErrorHandler(st.display, -1, -1, -1, on_x_error, nullptr);
  }
  Tcl_CreateObjCommand(st.interp, "qm_bgerror", on_background_error, &st, nullptr);
  try {
    call({"interp", "bgerror", "", "qm_bgerror"});
    call({"rename", "exit", ""});
  } catch (...) {
    if (st.x_errors) Tk_DeleteErrorHandler(st.x_errors);
    Tk_DeleteGenericHandler(on_x_event, &st);
    Tcl_FreeEncoding(st.utf8);
    Tcl_DeleteInterp(st.interp);
    throw;
  }
  t_live.push_back(&st);
}

Tk::~Tk() {
  State& st = *st_;
  st.closing = true;
  t_live.erase(std::remove(t_live.begin(), t_live.end(), &st), t_live.end());
  Tk_DeleteGenericHandler(on_x_event, &st);
  // Tk may have let go of its display with the root window; a handler left behind stays harmless.
  if (st.x_errors && st.root_alive) Tk_DeleteErrorHandler(st.x_errors);
  for (auto& [id, te] : timers_->timers) drop_timer(*te);
  timers_->timers.clear();
  timers_.reset();
  if (st.idle_scheduled) Tcl_CancelIdleCall(free_doomed, &st);
  // Deleting the interpreter deletes every registered command through on_command_deleted.
  Tcl_DeleteInterp(st.interp);
  for (auto& [name, e] : st.entries) {
    if (e->depth == 0) delete e;
  }
  st.entries.clear();
  if (st.utf8) Tcl_FreeEncoding(st.utf8);
}

std::string Tk::call(std::initializer_list<Arg> words) {
  auto r = eval_words(*st_, words);
  return from_obj(*st_, r->get());
}

std::string Tk::call(const Words& words) {
  auto r = eval_words(*st_, words);
  return from_obj(*st_, r->get());
}

std::string Tk::call(const std::vector<std::string>& words) {
  auto r = eval_words(*st_, words);
  return from_obj(*st_, r->get());
}

std::vector<std::string> Tk::call_list(std::initializer_list<Arg> words) {
  auto r = eval_words(*st_, words);
  return list_elements(*st_, r->get());
}

std::vector<std::string> Tk::call_list(const Words& words) {
  auto r = eval_words(*st_, words);
  return list_elements(*st_, r->get());
}

long long Tk::call_int(std::initializer_list<Arg> words) {
  auto r = eval_words(*st_, words);
  Tcl_WideInt v = 0;
  if (Tcl_GetWideIntFromObj(st_->interp, r->get(), &v) != TCL_OK) {
    std::string msg = result_text(*st_);
    Tcl_ResetResult(st_->interp);
    throw TclError(msg);
  }
  return static_cast<long long>(v);
}

std::vector<std::string> Tk::split_list(const std::string& text) {
  check_thread(*st_);
  ObjRef o(to_obj(*st_, text));
  return list_elements(*st_, o.get());
}

namespace {

std::string register_entry(State& st, Callback fn, const std::string& owner, std::string where,
                           const std::string& group, const std::string& sequence, bool binding) {
  check_thread(st);
  if (!fn) throw std::invalid_argument("empty callback");
  auto e = std::make_unique<Entry>();
  e->st = &st;
  e->name = "qm_cb" + std::to_string(st.next_command++);
  e->owner = owner;
  e->group = group;
  e->sequence = sequence;
  e->where = where.empty() ? "Tk callback " + e->name : std::move(where);
  e->fn = std::move(fn);
  e->binding = binding;
  st.entries.emplace(e->name, e.get());
  if (!owner.empty()) st.by_owner[owner].push_back(e.get());
  if (!group.empty()) st.by_group[group].push_back(e.get());
  Entry* raw = e.release();
  raw->token = Tcl_CreateObjCommand(st.interp, raw->name.c_str(), dispatch, raw, on_command_deleted);
  return raw->name;
}

// Names of the callbacks in a binding slot, optionally only those for one sequence.
std::vector<std::string> slot_names(State& st, const std::string& group, const std::string* sequence) {
  std::vector<std::string> names;
  auto it = st.by_group.find(group);
  if (it == st.by_group.end()) return names;
  for (Entry* e : it->second)
    if (!sequence || e->sequence == *sequence) names.push_back(e->name);
  return names;
}

const char kSep = '\x1f';

}  // namespace

std::string Tk::command(Callback fn, const std::string& owner, const std::string& where) {
  std::string w = where;
  if (w.empty()) w = owner.empty() ? "Tk command" : "Tk command of " + owner;
  return register_entry(*st_, std::move(fn), owner, w, "", "", false);
}

void Tk::forget(const std::string& name) {
  check_thread(*st_);
  free_command(*st_, name);
}

void Tk::bind_impl(const std::string& group, const std::string& owner, Words prefix,
                   const std::string& sequence, Callback fn, const std::vector<std::string>& fields,
                   bool add) {
  for (const auto& f : fields)
    if (!valid_field(f)) throw std::invalid_argument("not a Tk %-field: " + f);
  State& st = *st_;
  std::string where = "binding ";
  for (const auto& p : prefix) where += p.text() + " ";
  where += sequence;
  const auto old = slot_names(st, group, &sequence);
  const std::string name = register_entry(st, std::move(fn), owner, where, group, sequence, true);
  std::string script = add ? "+" + name : name;
  for (const auto& f : fields) script += " " + f;
  prefix.emplace_back(sequence);
  prefix.emplace_back(std::move(script));
  try {
    call(prefix);
  } catch (...) {
    free_command(st, name);
    throw;
  }
  if (!add)
    for (const auto& n : old) free_command(st, n);
}

void Tk::bind(const std::string& target, const std::string& sequence, Callback fn,
              const std::vector<std::string>& fields, bool add) {
  const std::string owner = !target.empty() && target[0] == '.' ? target : "";
  bind_impl(std::string("bind") + kSep + target, owner, {"bind", target}, sequence, std::move(fn),
            fields, add);
}

void Tk::unbind(const std::string& target, const std::string& sequence) {
  call({"bind", target, sequence, ""});
  for (const auto& n : slot_names(*st_, std::string("bind") + kSep + target, &sequence))
    free_command(*st_, n);
}

void Tk::tag_bind(const std::string& text, const std::string& tag, const std::string& sequence,
                  Callback fn, const std::vector<std::string>& fields) {
  bind_impl(std::string("tag") + kSep + text + kSep + tag, text, {text, "tag", "bind", tag},
            sequence, std::move(fn), fields, false);
}

void Tk::item_bind(const std::string& canvas, const std::string& tag_or_id,
                   const std::string& sequence, Callback fn, const std::vector<std::string>& fields) {
  bind_impl(std::string("item") + kSep + canvas + kSep + tag_or_id, canvas,
            {canvas, "bind", tag_or_id}, sequence, std::move(fn), fields, false);
}

void Tk::tag_delete(const std::string& text, const std::vector<std::string>& tags) {
  if (tags.empty()) return;
  Words w{text, "tag", "delete"};
  for (const auto& t : tags) w.emplace_back(t);
  call(w);
  for (const auto& t : tags)
    for (const auto& n : slot_names(*st_, std::string("tag") + kSep + text + kSep + t, nullptr))
      free_command(*st_, n);
}

TimerHandle Tk::schedule(std::optional<int> ms, Callback fn, const std::string& where) {
  check_thread(*st_);
  if (!fn) throw std::invalid_argument("empty callback");
  auto te = std::make_unique<TimerEntry>();
  te->id = timers_->next_id++;
  te->fn = std::move(fn);
  te->where = !where.empty() ? where : ms ? "timer after " + std::to_string(*ms) + " ms" : "idle call";
  te->table = timers_.get();
  te->idle = !ms;
  TimerEntry* raw = te.get();
  const std::uint64_t id = te->id;
  timers_->timers.emplace(id, std::move(te));
  if (ms)
    raw->token = Tcl_CreateTimerHandler(std::max(*ms, 0), fire_timer, raw);
  else
    Tcl_DoWhenIdle(fire_timer, raw);
  return TimerHandle(timers_, id);
}

TimerHandle Tk::after(int ms, Callback fn, const std::string& where) { return schedule(ms, std::move(fn), where); }

TimerHandle Tk::after_idle(Callback fn, const std::string& where) {
  return schedule(std::nullopt, std::move(fn), where);
}

std::size_t Tk::callback_count() const { return st_->entries.size(); }
std::size_t Tk::timer_count() const { return timers_->timers.size(); }

void Tk::mainloop() {
  check_thread(*st_);
  while (st_->root_alive) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

bool Tk::do_one_event(bool wait) {
  check_thread(*st_);
  return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0;
}

void Tk::update() { call({"update"}); }

void Tk::quit() {
  if (st_->root_alive) call({"destroy", "."});
}

void Tk::set_clipboard(std::string_view text) {
  call({"clipboard", "clear"});
  // Tk hands the UTF8_STRING target out byte for byte, while Tcl's internal form keeps a
  // character outside the BMP as two surrogates (CESU-8), which no other program reads as the
  // character. So the text goes in as its own UTF-8 bytes; inside the BMP both forms are the same.
  const std::string bytes = utf8_sanitize(text);
  ObjVec w;
  w.push(Tcl_NewStringObj("clipboard", -1));
  w.push(Tcl_NewStringObj("append", -1));
  w.push(Tcl_NewStringObj("--", -1));
  w.push(Tcl_NewStringObj(bytes.c_str(), -1));
  eval(*st_, w);
}

bool Tk::root_alive() const { return st_->root_alive; }

void Tk::set_root_lost_handler(std::function<void()> handler) { st_->on_root_lost = std::move(handler); }

void Tk::set_error_sink(ErrorSink sink) { st_->sink = std::move(sink); }

void Tk::report_error(const std::string& trace) { report(*st_, trace); }

_XDisplay* Tk::x_display() const { return st_->root_alive ? Tk_Display(st_->main) : nullptr; }

}  // namespace qm
