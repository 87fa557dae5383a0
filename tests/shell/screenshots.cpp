// Takes pictures of the program's windows and dialogs for a look by eye, on an X server of its own
// with openbox (and xcompmgr for the translucent window): scripts/screenshots FOLDER builds and
// runs it. Not a test: nothing here is checked but that each picture was written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/settings_dialog.h"
#include "dialogs/tab_dialog.h"
#include "dialogs/tr_channels_dialog.h"
#include "settings/secret.h"
#include "support/app_harness.h"
#include "support/chat_pipeline_access.h"
#include "support/fake_dialog_host.h"
#include "support/json_text.h"
#include "support/main_window_access.h"
#include "support/reply_composer_access.h"
#include "support/tk_wait.h"
#include "translation/factory.h"
// Last: it brings Xlib's macros.
#include "support/app_on_x.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Pictures {
 public:
  Pictures(fs::path folder, test::PrivateX& x) : folder_(std::move(folder)), x_(x) {}
  int failed() const { return failed_; }

  // Lets Tk's events run for a while, so that what the picture shows has been drawn.
  static void let_draw(Tk& tk, std::chrono::milliseconds time) {
    test::run_events_until(tk, [] { return false; }, time);
  }
  // The w x h area of the screen at (x, y), with the pointer out of the way (no hover hint or
  // colour).
  void area(Tk& tk, const std::string& name, int x, int y, int w, int h) {
    x_.run({"xdotool", "mousemove", "1", "1"});
    let_draw(tk, 300ms);
    take(name, {"import", "-window", "root", "-crop",
                std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y)});
  }
  // One of Tk's windows.
  void window(Tk& tk, const std::string& widget, const std::string& name) {
    let_draw(tk, 300ms);
    take(name, {"import", "-window", tk.call({"winfo", "id", widget})});
  }

  // ---- the states ----

  // The main window with three lines, unlocked, locked, compact and collapsed.
  void main_window() {
    test::AppHarness f;
    Json s = DEFAULTS();
    s["geometry"] = "480x400+200+150";
    App& app = open(f, s);
    for (const auto& [code, sender, text] : chat_lines())
      ChatPipelineTestAccess::incoming(app.pipeline()).put(f.frame(code, sender, text));
    app._poll_once();
    Tk& tk = app.root();
    let_draw(tk, 1200ms);  // the status tick draws the status line once a second
    area(tk, "full.png", 200, 150, 480, 400);
    app.window().toggle_lock();
    area(tk, "header_locked.png", 200, 150, 480, 400);
    app.window().toggle_lock();
    app.appearance().toggle_mode();
    area(tk, "compact.png", 200, 150, 480, 400);
    app.appearance().toggle_mode();
    const int head = static_cast<int>(tk.call_int({"winfo", "reqheight", widgets_of(app.window()).head}));
    app.appearance().toggle_collapse();
    area(tk, "collapsed.png", 200, 150, 480, head + 6);
  }

  // Japanese, Korean and Chinese lines, drawn with the fonts Tk's fallback finds for them.
  void cjk_lines() {
    test::AppHarness f;
    Json s = DEFAULTS();
    s["geometry"] = "520x560+40+40";
    App& app = open(f, s);
    const std::tuple<int, std::string, std::string> lines[] = {
        {3, "さくら", "すみません、オーグリマーはどこですか？"},
        {1, "데피아즈단추노꾼", "이거 특성은 어디서 초기화 하나요?"},
        {1, "小龙", "有人一起去死亡矿井吗？这里怎么走"},
    };
    for (const auto& [code, sender, text] : lines)
      ChatPipelineTestAccess::incoming(app.pipeline()).put(f.frame(code, sender, text));
    app._poll_once();
    let_draw(app.root(), 1200ms);
    area(app.root(), "cjk_lines.png", 40, 40, 520, 560);
  }

  // Translucent panel and feed under xcompmgr, over a red window standing for the game.
  void translucent_window() {
    if (!x_.start_compositor()) {
      fail("translucent.png", "xcompmgr did not start");
      return;
    }
    const Window game = test::open_red_game(x_.probe());
    {
      test::AppHarness f;
      Json s = DEFAULTS();
      s["geometry"] = "480x400+300+300";
      s["look"]["feed"] = {{"color", "#3060c0"}, {"op", 50}};
      s["look"]["panel"] = {{"color", "#17140f"}, {"op", 70}};
      App& app = open(f, s);
      for (const auto& [code, sender, text] : chat_lines()) {
        ChatPipelineTestAccess::incoming(app.pipeline()).put(f.frame(code, sender, text));
        app._poll_once();
      }
      let_draw(app.root(), 1500ms);
      area(app.root(), "translucent.png", 280, 280, 520, 440);
    }
    XDestroyWindow(x_.probe(), game);
    XSync(x_.probe(), False);
    x_.stop_compositor();
  }

  // A party leader's line answered with three suggestions by the demo back-end, shown in the
  // player's Russian: the window and its reply area.
  void reply_suggestions() {
    test::AppHarness h;
    h.factory = [&h](const Settings& copy) { return make_translator(copy, h.clock); };
    Json s = DEFAULTS();
    s["suggest"] = true;
    s["my_lang"] = "ru";
    s["onboarded"] = true;
    s["geometry"] = "420x660+40+40";
    h.write_settings(s);
    App& app = h.start(true);
    Tk& tk = app.root();
    tk.call({"wm", "geometry", ".", "420x660+40+40"});
    h.advance(6.0);
    MsgPtr ingvar;
    for (const MsgPtr& m : app.pipeline().msgs())
      if (m->sender == "Ingvar") ingvar = m;
    auto settle = [&](const std::function<bool()>& pred) {
      return h.poll_until([&] {
        tk.update();
        return pred();
      });
    };
    if (!ingvar || !settle([&] { return ingvar->state == MsgState::done; })) {
      fail("reply_window.png", "the demo feed's line of Ingvar was not translated");
      return;
    }
    app.reply().set_target(ingvar);
    if (!settle([&] { return ingvar->sugg_state == SuggState::done; })) {
      fail("reply_window.png", "no suggestions came");
      return;
    }
    x_.run({"xdotool", "mousemove", "1270", "790"});
    window(tk, ".", "reply_window.png");
    window(tk, widgets_of(app.reply()).rep, "reply_area.png");
  }

  // The tab editor and the auto-translated chats dialog.
  void dialogs() {
    Settings s = DEFAULTS();
    s["tabs"] = test::J(R"([
      {"name": "", "preset": "tab_all", "color": null, "types": [1, 2, 3, 4, 7, 9], "hidden_channels": []},
      {"name": "", "preset": "tab_whisper", "color": null, "types": [3, 4, 12, 13, 18, 19], "hidden_channels": ["Trade"]},
      {"name": "Chan", "color": "#336699", "types": [9, 7], "hidden_channels": ["Trade"]}])");
    s["known_channels"] = test::J(R"({"Trade": 2, "General": 1, "LocalDefense": 3, "LookingForGroup": 0})");
    s["game_colors"] = test::J(R"({"c2": "ffc0c0", "c3": "c0ffc0"})");
    test::FakeDialogHost host(s);
    if (const auto editor = TabDialog::open(host, 2).lock()) {
      window(host.tk(), editor->window(), "tab_dialog.png");
      editor->close();
    }
    const auto off = std::make_shared<TrOffList>(TrOffList{"t:2", "c:Trade"});
    if (const auto dlg = TrChannelsDialog::open(host, off).lock()) window(host.tk(), dlg->window(), "tr_channels_dialog.png");
  }

  // The settings window in English, German, French and Portuguese, with a key and an access code
  // stored.
  void settings_dialogs() {
    for (const char* ui : {"en", "de", "fr", "pt"}) {
      Settings s = DEFAULTS();
      const Json edits =
          test::J(R"({"translator": "openai", "openai_key_enc": "dpapi:x", "show_ollama": true, "my_lang": "ru"})");
      for (const auto& [key, value] : edits.items()) s[key] = value;
      s["ui_lang"] = ui;
      test::FakeDialogHost host(s, ui);
      host.s["cloud_code_enc"] = protect(host.platform, "QM-ABCDEFGH-IJKLMNOP");
      host.tk().call({"wm", "geometry", ".", "320x400+900+100"});
      if (const auto dlg = SettingsDialog::open(host).lock()) {
        window(host.tk(), dlg->window(), std::string("settings_dialog_") + ui + ".png");
        dlg->close();
      }
    }
  }

 private:
  static std::vector<std::tuple<int, std::string, std::string>> chat_lines() {
    return {{7, "Dwalin", "Wer kommt mit in die Mine?"},
            {5, "Kira-Realm", "Hallo, kannst du mir helfen?"},
            {1, "Thrallson", "WTS [Linen Cloth] x20"}};
  }
  // The application with the program's own fonts, as the build puts them beside the program.
  static App& open(test::AppHarness& f, const Json& s) {
    if (const char* bin = std::getenv("QM_BINARY_DIR")) {
      const fs::path fonts = fs::path(bin) / "bin" / "fonts";
      if (fs::exists(fonts)) fs::copy(fonts, f.dir / "program" / "fonts", fs::copy_options::recursive);
    }
    App& app = f.start(test::x11_app_options(f, s));
    test::run_events_until(app.root(), [&] {
      return app.root().call_int({"winfo", "viewable", widgets_of(app.window()).head}) == 1;
    });
    return app;
  }
  void take(const std::string& name, std::vector<std::string> import) {
    const fs::path file = folder_ / name;
    import.push_back(file.string());
    if (x_.run(import) != 0) return fail(name, "import failed");
    std::printf("%s\n", file.c_str());
  }
  void fail(const std::string& name, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
    ++failed_;
  }

  fs::path folder_;
  test::PrivateX& x_;
  int failed_ = 0;
};

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
  std::filesystem::create_directories(folder);
  qm::test::PrivateX x;
  if (!x.ok() || !x.start_window_manager()) {
    std::fprintf(stderr, "no X server with openbox\n");
    return 1;
  }
  qm::Pictures pictures(folder, x);
  try {
    pictures.main_window();
    pictures.cjk_lines();
    pictures.translucent_window();
    pictures.reply_suggestions();
    pictures.dialogs();
    pictures.settings_dialogs();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stopped: %s\n", e.what());
    return 1;
  }
  return pictures.failed() ? 1 : 0;
}
