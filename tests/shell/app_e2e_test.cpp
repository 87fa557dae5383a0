// test-labels: gui threads
// The whole program end to end on the X server: the demo feed through the demo back-end, and the
// addon's strip painted on the screen, captured, decoded, logged and translated by an Ollama-style
// model server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "platform/x11/x11_platform.h"
#include "support/app_harness.h"
#include "support/chat_pipeline_access.h"
#include "support/ollama_server.h"
#include "support/reply_composer_access.h"
#include "support/strip_encoder.h"
#include "support/strip_window.h"
#include "translation/factory.h"
// Last: it brings Xlib's macros.
#include "support/program_child.h"

namespace qm {
namespace {

using test::AppHarness;
using test::read_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool settled(App& app) {
  for (const MsgPtr& m : app.pipeline().msgs())
    if (m->state == MsgState::pending) return false;
  return !app.pipeline().msgs().empty();
}

class AppEndToEnd : public ::testing::Test, public AppHarness {};

TEST_F(AppEndToEnd, DemoFeedWithAFreshDataFolder) {
  // The real factory, with the fake clock for the demo back-end's short waits.
  factory = [this](const Settings& s) { return make_translator(s, clock); };
  start(true);
  advance(6.0);
  // The demo back-end's waits move the fake clock as well, from the worker thread, so the feed's
  // last timers can fall due after the test's own six seconds.
  for (int step = 0; step < 100 && lines_of(chat_log()).size() < 8; ++step) advance(0.1);

  const std::vector<std::string> log = lines_of(chat_log());
  ASSERT_EQ(log.size(), 8u) << chat_log();
  EXPECT_NE(log[0].find(" [2. Торговля] Thrallson: WTS [Linen Cloth] x20, 1g"), std::string::npos) << log[0];
  EXPECT_NE(log[7].find("] Kristin: Hallo! Kannst du mir bei der Quest helfen?"), std::string::npos) << log[7];

  const Json saved = saved_settings();
  EXPECT_EQ(saved["known_channels"], (Json{{"Общий", 1}, {"Торговля", 2}, {"Поиск спутников", 4}}));
  EXPECT_EQ(saved["translator"], "none");
  EXPECT_EQ(read_file(data() / "settings.json").find("demo"), std::string::npos);
  EXPECT_EQ(ChatPipelineTestAccess::own_name(app->pipeline()), "Bram");
  ASSERT_TRUE(ReplyComposerTestAccess::target_ptr(app->reply()));
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply())->sender, "Kristin");

  ASSERT_TRUE(poll_until([&] { return settled(*app); })) << "translations did not arrive";
  MsgPtr kristin = ReplyComposerTestAccess::target_ptr(app->reply());
  EXPECT_EQ(kristin->state, MsgState::done);
  EXPECT_EQ(kristin->translation, "Hi! Can you help me with the quest?");
  EXPECT_EQ(kristin->lang, "de");
  int done = 0;
  for (const MsgPtr& m : app->pipeline().msgs()) done += m->state == MsgState::done;
  EXPECT_GE(done, 4);
  EXPECT_EQ(app->pipeline().translator_status().key, "tr_demo");
}

// Every chat request is answered with a German-to-English translation that names the request it
// answers.
std::string numbered_translation(const Json&, std::size_t n) {
  return Json{{"language", "German"}, {"translation", "EN#" + std::to_string(n)}}.dump();
}

TEST_F(AppEndToEnd, StripOnTheScreenReachesTheChatLogAndIsTranslated) {
  auto window = test::StripWindow::open();
  ASSERT_TRUE(window);
  test::OllamaServer ollama(numbered_translation);
  Json s = DEFAULTS();
  ollama.use_in(s);
  write_settings(s);

  // The program's own parts: the X11 platform, the system clock, Tk's timers, the real factory.
  AppOptions o = options(false);
  o.platform = make_x11_platform();
  o.clock = nullptr;
  o.timers = nullptr;
  o.translator_factory = [](const Settings& copy) { return make_translator(copy); };
  start(std::move(o));
  ASSERT_TRUE(ChatPipelineTestAccess::capture(app->pipeline()));

  struct Line {
    int code;
    std::string sender, text;
  };
  const std::vector<Line> lines = {
      {0, "QuillmotChat", "ready:Bram"},
      {0, "QuillmotChat", "channels:2=Handel;5=Suche"},
      {0, "QuillmotChat", "colors:7=40FF40"},
      {9, "Thrallson", "[2|Handel: Eisenschmiede] Verkaufe |cff1eff00|Hitem:2589::|h[Leinenstoff]|h|r billig"},
      {3, "Kira-Realm", "Hallo, kannst du mir helfen?"},
      {7, "Dwalin", "Wer kommt mit in die Mine?"},
      {1, "Bram", "Guten Abend zusammen"},
  };
  test::StripStyle style;
  style.block = 3;
  std::vector<std::vector<std::uint8_t>> frames;
  int span = 0;
  std::uint16_t seq = 500;
  for (const Line& l : lines) {
    frames.push_back(test::frame_bytes(++seq, static_cast<std::uint8_t>(l.code), l.sender, l.text));
    span = std::max(span, test::strip_image(frames.back(), style).width);
  }

  // Each frame stays on the screen until the poll has taken it from the capture thread.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(lines[i].text);
    window->show(frames[i], style, test::Edge::top, 30, 20, span);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (app->pipeline().received() < static_cast<long long>(i + 1) && std::chrono::steady_clock::now() < deadline) {
      app->root().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(app->pipeline().received(), static_cast<long long>(i + 1))
        << "capture: " << ChatPipelineTestAccess::capture(app->pipeline())->last_error();
  }
  window->hide();

  EXPECT_EQ(ChatPipelineTestAccess::own_name(app->pipeline()), "Bram");
  EXPECT_EQ(app->pipeline().settings().at("known_channels"), (Json{{"Handel", 2}, {"Suche", 5}}));
  EXPECT_EQ(app->pipeline().settings().at("game_colors"), (Json{{"7", "40ff40"}}));
  const std::vector<std::string> log = lines_of(chat_log());
  ASSERT_EQ(log.size(), 4u) << chat_log();
  EXPECT_NE(log[0].find(" [2. Handel] Thrallson: Verkaufe [Leinenstoff] billig"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find(" [Whisper] Kira-Realm: Hallo, kannst du mir helfen?"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find(" [Guild] Dwalin: Wer kommt mit in die Mine?"), std::string::npos) << log[2];
  EXPECT_NE(log[3].find(" [Say] Bram: Guten Abend zusammen"), std::string::npos) << log[3];

  ASSERT_EQ(app->pipeline().msgs().size(), 4u);
  EXPECT_EQ(app->pipeline().msgs()[0]->links, (LinkColors{{"[Leinenstoff]", "#1eff00"}}));
  EXPECT_TRUE(app->pipeline().msgs()[3]->own);
  EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), app->pipeline().msgs()[1])
      << "the whisper became the reply target";

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!settled(*app) && std::chrono::steady_clock::now() < deadline) {
    app->root().update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::set<std::string> translations;
  for (const MsgPtr& m : app->pipeline().msgs()) {
    EXPECT_EQ(m->state, MsgState::done) << m->text << ": " << m->error;
    EXPECT_EQ(m->lang, "de");
    if (m->translation) translations.insert(*m->translation);
  }
  EXPECT_EQ(translations, (std::set<std::string>{"EN#1", "EN#2", "EN#3", "EN#4"}));
  const std::vector<std::string> bodies = ollama.bodies();
  ASSERT_EQ(bodies.size(), 4u);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_NE(bodies[i].find(json_dump(app->pipeline().msgs()[i]->text).substr(1, 10)), std::string::npos) << bodies[i];
    EXPECT_NE(bodies[i].find("test-model"), std::string::npos);
  }
  EXPECT_EQ(app->pipeline().translator_status().key, "tr_ready");
}

TEST_F(AppEndToEnd, ProgramQuitsCleanlyWhileItsThreadsAreBusy) {
  const std::filesystem::path exe = test::program_path();
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the program is not built: " << exe;
  auto window = test::StripWindow::open();
  ASSERT_TRUE(window);

  // A model server that answers nothing until the test ends: the worker and the status thread
  // stay inside their requests while the window is closed.
  struct Held {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int chats = 0, tags = 0;
    void wait_open(int& counter) {
      std::unique_lock lock(m);
      ++counter;
      cv.notify_all();
      cv.wait(lock, [&] { return open; });
    }
  } held;
  // The routes are in place before the server's threads start (the program's requests come from
  // another process, so nothing else orders them).
  httplib::Server server;
  server.Post("/api/chat", [&](const httplib::Request&, httplib::Response& res) {
    held.wait_open(held.chats);
    res.set_content("{}", "application/json");
  });
  server.Get("/api/tags", [&](const httplib::Request&, httplib::Response& res) {
    held.wait_open(held.tags);
    res.set_content("{}", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  test::Thread listener = test::listen_in_background(server);
  struct Stop {
    httplib::Server& s;
    test::Thread& t;
    ~Stop() { test::stop_listening(s, t); }
  } stop{server, listener};
  struct Release {
    Held& h;
    ~Release() {
      {
        std::lock_guard lock(h.m);
        h.open = true;
      }
      h.cv.notify_all();
    }
  } release{held};  // destroyed before the server stops, which waits for its handlers

  Json s = DEFAULTS();
  s["translator"] = "ollama";
  s["ollama_url"] = "http://127.0.0.1:" + std::to_string(port);
  write_settings(s);
  test::ProgramChild child({exe.string()}, {"APPDATA=" + dir.path().string()});
  ASSERT_TRUE(child.started());
  const std::optional<unsigned long> main_window = test::wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(main_window) << "no window appeared";

  test::StripStyle style;
  style.block = 3;
  window->show(test::frame_bytes(900, 7, "Dwalin", "Wer kommt mit in die Mine?"), style, test::Edge::top, 30, 20);
  {
    std::unique_lock lock(held.m);
    ASSERT_TRUE(held.cv.wait_for(lock, std::chrono::seconds(30), [&] { return held.chats > 0 && held.tags > 0; }))
        << "the line did not reach the model server";
  }
  ASSERT_TRUE(test::send_close(*main_window));
  const std::optional<int> status = child.wait(std::chrono::seconds(20));
  window->hide();
  ASSERT_TRUE(status) << "the program did not end while its threads were busy";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(std::filesystem::exists(data() / "errors.log")) << error_log();
  EXPECT_NE(chat_log().find("] Dwalin: Wer kommt mit in die Mine?"), std::string::npos) << chat_log();
}

}  // namespace
}  // namespace qm
