/*
 * Tests the program's start, from choosing its folders to its exit status, on real files in
 * temporary folders and with a fake platform. Paths are resolved first, then settings from an
 * earlier install are copied to the resolved place, and the program's body runs inside a guard
 * that logs an exception and then shows a message. The order matters: the import and the guard
 * both work on the ProgramPaths that resolve_paths fills in, and resolving also creates the data
 * folder they write to. The last tests drive the whole chain through program_main, with a callback
 * in place of the application.
 */
#include "settings/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/fake/fake_platform.h"
#include "settings/error_log.h"
#include "settings/i18n.h"
#include "shell/entry.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// ---- folders ----

TEST(ProgramPaths, DataFolderIsCreatedUnderTheBase) {
  TempDir tmp;
  const fs::path here = tmp / "prog";
  fs::create_directories(here);
  ProgramPaths p = resolve_paths(here, tmp / "base" / "deeper");
  EXPECT_EQ(p.here, here);
  EXPECT_EQ(p.fonts_dir, here / "fonts");
  EXPECT_EQ(p.icons_dir, here / "icons");
  EXPECT_EQ(p.data_dir, tmp / "base" / "deeper" / "QuillmotChat");
  EXPECT_TRUE(fs::is_directory(p.data_dir)) << "created with its parents";
  EXPECT_EQ(p.settings_path, p.data_dir / "settings.json");
  EXPECT_EQ(p.log_path, p.data_dir / "chat_log.txt");
  EXPECT_EQ(p.err_path, p.data_dir / "errors.log");
  EXPECT_EQ(p.old_data, tmp / "base" / "deeper" / "Brisklet");
  EXPECT_EQ(p.old_settings, here / "settings.json");
  EXPECT_FALSE(fs::exists(p.old_data)) << "the former folder is only read";
}

// A plain file already holds the data folder's name, so the directory cannot be created although
// its base exists. The settings, error log and chat log then have to move to the program folder
// together; a path left behind would point below a regular file, where nothing can be written.
TEST(ProgramPaths, ProgramFolderTakesOverWhenTheDataFolderCannotBeMade) {
  TempDir tmp;
  write_file(tmp / "QuillmotChat", "a file in the way");
  ProgramPaths p = resolve_paths(tmp / "prog", tmp.path());
  EXPECT_EQ(p.data_dir, tmp / "prog");
  EXPECT_EQ(p.settings_path, tmp / "prog" / "settings.json");
  EXPECT_EQ(p.err_path, tmp / "prog" / "errors.log");
  EXPECT_EQ(p.log_path, tmp / "prog" / "chat_log.txt");
}

TEST(ProgramPaths, EmptyBaseMeansTheHomeFolderAndRelativePathsBecomeAbsolute) {
  TempDir tmp;
  // getenv points into the environment, which setenv may change, so the value is copied first. The
  // pointer is still tested later, because a HOME that was unset must be unset again rather than
  // restored as an empty string.
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", tmp.path().c_str(), 1);
  ProgramPaths p = resolve_paths(tmp / "prog", "");
  if (old_home) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
  EXPECT_EQ(p.data_dir, tmp / "QuillmotChat");

  // A relative base is resolved against the current folder at the time of the call, so "rel"
  // becomes tmp/rel. The old current folder is put back before the checks, and so before tmp goes
  // out of scope.
  const fs::path cwd = fs::current_path();
  fs::current_path(tmp.path());
  ProgramPaths r = resolve_paths("prog", "rel");
  fs::current_path(cwd);
  EXPECT_TRUE(r.here.is_absolute());
  EXPECT_EQ(r.data_dir, tmp / "rel" / "QuillmotChat");
}

TEST(ProgramPaths, FromThePlatform) {
  TempDir tmp;
  FakePlatform platform;
  platform.base_dir = (tmp / "appdata").string();
  platform.prog_dir = (tmp / "prog").string();
  ProgramPaths p = resolve_paths(platform);
  EXPECT_EQ(p.here, tmp / "prog");
  EXPECT_EQ(p.data_dir, tmp / "appdata" / "QuillmotChat");
}

// ---- settings taken over from an earlier install ----

TEST(ImportOldSettings, FormerFolderWinsOverTheProgramFolder) {
  struct Case {
    const char* what;
    std::optional<std::string> former, program, data;  // files present before the start
    std::optional<std::string> expected;                // the data folder's settings file after it
  };
  const Case cases[] = {
      {"former folder only", "former", std::nullopt, std::nullopt, "former"},
      {"program folder only", std::nullopt, "program", std::nullopt, "program"},
      {"both", "former", "program", std::nullopt, "former"},
      {"neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"data folder has one", "former", "program", "data", "data"},
  };
  // Each row needs its own TempDir: a settings file left behind by one row would count as the data
  // folder's own file in the next and block the import.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path here = tmp / "prog";
    fs::create_directories(here);
    if (c.former) {
      fs::create_directories(tmp / "Brisklet");
      write_file(tmp / "Brisklet" / "settings.json", *c.former);
    }
    if (c.program) write_file(here / "settings.json", *c.program);
    if (c.data) {
      fs::create_directories(tmp / "QuillmotChat");
      write_file(tmp / "QuillmotChat" / "settings.json", *c.data);
    }
    ProgramPaths p = resolve_paths(here, tmp.path());
    // True means that a copy was made. The first three rows expect it. "neither" has nothing to
    // copy, and in the last row the file already in the data folder has to survive, so !c.data
    // turns the expectation to false although c.expected is set.
    EXPECT_EQ(import_old_settings(p), c.expected && !c.data);
    if (c.expected) {
      EXPECT_EQ(read_file(p.settings_path), *c.expected);
    } else {
      EXPECT_FALSE(fs::exists(p.settings_path));
    }
    // The sources stay where they are.
    if (c.former) {
      EXPECT_EQ(read_file(tmp / "Brisklet" / "settings.json"), *c.former);
    }
    if (c.program) {
      EXPECT_EQ(read_file(here / "settings.json"), *c.program);
    }
  }
}

TEST(ImportOldSettings, CopiesOnlyOnce) {
  TempDir tmp;
  fs::create_directories(tmp / "Brisklet");
  write_file(tmp / "Brisklet" / "settings.json", R"({"ui_lang": "ru"})");
  ProgramPaths p = resolve_paths(tmp / "prog", tmp.path());
  ASSERT_TRUE(import_old_settings(p));
  // The old file changes after the first import. The second start finds settings in the data
  // folder and must leave them alone, or it would overwrite what the user has set since with the
  // earlier install's values.
  write_file(tmp / "Brisklet" / "settings.json", R"({"ui_lang": "de"})");
  p = resolve_paths(tmp / "prog", tmp.path());
  EXPECT_FALSE(import_old_settings(p));
  EXPECT_EQ(read_file(p.settings_path), R"({"ui_lang": "ru"})");
}

TEST(ImportOldSettings, IntoTheProgramFolderWhenThereIsNoDataFolder) {
  TempDir tmp;
  const fs::path here = tmp / "prog";
  fs::create_directories(here);
  write_file(tmp / "QuillmotChat", "in the way");

  // Nothing in the old folder: the file beside the program is used where it is.
  write_file(here / "settings.json", "program");
  ProgramPaths p = resolve_paths(here, tmp.path());
  // With the data folder blocked, the target and the old file beside the program are one path. The
  // import has to notice that and report false, because std::filesystem treats copying a file onto
  // itself as an error.
  EXPECT_EQ(p.settings_path, p.old_settings);
  EXPECT_FALSE(import_old_settings(p));
  EXPECT_EQ(read_file(here / "settings.json"), "program");

  // A file in the old folder is copied next to the program when the program folder has none.
  fs::remove(here / "settings.json");
  fs::create_directories(tmp / "Brisklet");
  write_file(tmp / "Brisklet" / "settings.json", "former");
  p = resolve_paths(here, tmp.path());
  EXPECT_TRUE(import_old_settings(p));
  EXPECT_EQ(read_file(here / "settings.json"), "former");
}

TEST(ImportOldSettings, AFailedCopyIsIgnored) {
  TempDir tmp;
  // Filled by hand, since resolve_paths would create the folder. The parent of settings_path does
  // not exist, so the copy must fail, and the import has to answer false instead of throwing: old
  // settings are no reason to stop the start.
  ProgramPaths p;
  p.old_settings = tmp / "old.json";
  write_file(p.old_settings, "old");
  p.settings_path = tmp / "missing" / "settings.json";
  EXPECT_FALSE(import_old_settings(p));
}

// ---- command line ----

TEST(CommandLine, FlagsMatchWholeArguments) {
  // The first three arguments are near misses of "--demo": one is longer, the others lack dashes.
  // A prefix or substring search would accept "--demo2".
  const std::vector<std::string> args = {"--demo2", "-demo", "demo", "--ollama"};
  EXPECT_FALSE(has_flag(args, "--demo"));
  EXPECT_TRUE(has_flag(args, "--ollama"));
  EXPECT_TRUE(has_flag({"x", "--demo"}, "--demo"));
  EXPECT_FALSE(has_flag({}, "--demo"));
}

// ---- the crash guard ----

class CrashGuardTest : public ::testing::Test {
 protected:
  // The body runs once the members are built, so tmp is ready here. The lambda records each
  // message instead of showing it, which lets a test count the boxes and compare their text.
  CrashGuardTest() {
    paths = resolve_paths(tmp / "prog", tmp.path());
    box = [this](const std::string& title, const std::string& message) {
      boxes.push_back({title, message});
    };
  }
  // Reads paths and box at the time of the call, so a test can replace either one beforehand. The
  // status is 0 after a normal end, 1 after a crash that was logged, and 2 when the log could not
  // be written.
  int guard(const std::function<void()>& body) { return run_guarded(body, paths, platform, box, &clock); }

  TempDir tmp;
  ProgramPaths paths;
  FakePlatform platform;
  // 1700000000 seconds after the Unix epoch is 2023-11-14 22:13:20 UTC, the stamp the log checks
  // look for.
  FakeClock clock{1700000000.0};
  std::vector<std::pair<std::string, std::string>> boxes;
  ErrorBox box;
};

TEST_F(CrashGuardTest, NormalEndWritesNothing) {
  EXPECT_EQ(guard([] {}), 0);
  EXPECT_FALSE(fs::exists(paths.err_path));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CrashGuardTest, CrashIsLoggedThenShownAndEndsAsAFailure) {
  EXPECT_EQ(guard([] { throw std::runtime_error("window failed"); }), 1);
  const std::string log = read_file(paths.err_path);
  EXPECT_TRUE(log.starts_with("\n--- 2023-11-14 22:13:20 ---\n")) << log;
  EXPECT_TRUE(log.ends_with("std::runtime_error: window failed\n")) << log;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Quillmot Ruvi");
  EXPECT_EQ(boxes[0].second, "The program crashed.\nDetails in the file:\n" + paths.err_path.string());
}

// The settings as the program reads them: the language chosen there, or the default one when
// the file cannot be read.
TEST_F(CrashGuardTest, BoxSpeaksTheLanguageOfTheSettings) {
  const struct {
    const char* settings;
    const char* lang;
  } cases[] = {
      {R"({"ui_lang": "ru"})", "ru"},
      {R"({"ui_lang": "de"})", "de"},
      {"{not json", "en"},
  };
  // Kept for comparison because the expected text also comes from Tr: if a translation were
  // missing and English stood in, both sides of the equality check would be English and it would
  // still pass.
  const std::string english = Tr("en")("err_title") + paths.err_path.string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    boxes.clear();
    write_file(paths.settings_path, c.settings);
    EXPECT_EQ(guard([] { throw std::logic_error("x"); }), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, Tr(c.lang)("err_title") + paths.err_path.string());
    if (std::string(c.lang) != "en") {
      EXPECT_NE(boxes[0].second, english) << "the English text stood in";
    }
  }
}

TEST_F(CrashGuardTest, AnyThrownValueIsACrash) {
  // An int is not a std::exception and has no what(), so the guard needs a catch-all as well. Only
  // the stamp and the closing newline of the entry are checked, not the wording between them.
  EXPECT_EQ(guard([] { throw 42; }), 1);
  const std::string log = read_file(paths.err_path);
  EXPECT_TRUE(log.starts_with("\n--- 2023-11-14 22:13:20 ---\n")) << log;
  EXPECT_TRUE(log.ends_with("\n")) << log;
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(CrashGuardTest, EntriesAccumulate) {
  // An entry begins with its own newline, so appending to "earlier entry\n" leaves one blank line
  // before the dashes. Opening the log without append mode would lose the earlier text.
  write_file(paths.err_path, "earlier entry\n");
  guard([] { throw std::runtime_error("second"); });
  const std::string log = read_file(paths.err_path);
  EXPECT_TRUE(log.starts_with("earlier entry\n\n--- ")) << log;
}

TEST_F(CrashGuardTest, WithoutALogThereIsNoBox) {
  // The log's parent folder is missing, so the write fails. The message would send the user to a
  // file that does not exist; the guard therefore shows no box and reports 2 instead of 1.
  paths.err_path = tmp / "missing" / "errors.log";
  EXPECT_EQ(guard([] { throw std::runtime_error("x"); }), 2);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CrashGuardTest, AFailingBoxLeavesTheLogEntry) {
  // The box throws from inside the crash handling. The guard has to swallow that second exception
  // and keep status 1, and the entry is there because the log is written before the box is shown.
  box = [](const std::string&, const std::string&) { throw std::runtime_error("no display"); };
  EXPECT_EQ(guard([] { throw std::runtime_error("x"); }), 1);
  EXPECT_NE(read_file(paths.err_path).find("std::runtime_error: x\n"), std::string::npos);
}

// ---- main ----

TEST(ProgramMain, SettlesTheFoldersImportsAndReadsTheSwitches) {
  TempDir tmp;
  auto platform = std::make_shared<FakePlatform>();
  platform->base_dir = tmp.path().string();
  platform->prog_dir = (tmp / "prog").string();
  fs::create_directories(tmp / "prog");
  write_file(tmp / "prog" / "settings.json", R"({"mode": "compact"})");

  std::optional<StartOptions> seen;
  const AppStart start = [&](const StartOptions& o) {
    seen = o;
    EXPECT_EQ(read_file(o.paths.settings_path), R"({"mode": "compact"})") << "imported before the start";
  };
  // The count of 3 leaves out the closing null pointer, and args is expected without the program
  // name, which gives two entries. "--ollama2" reaches args but must not switch ollama on.
  const char* argv[] = {"quillmot", "--demo", "--ollama2", nullptr};
  EXPECT_EQ(program_main(3, const_cast<char**>(argv), start, platform), 0);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->demo);
  EXPECT_FALSE(seen->ollama);
  EXPECT_EQ(seen->args, (std::vector<std::string>{"--demo", "--ollama2"}));
  EXPECT_EQ(seen->paths.data_dir, tmp / "QuillmotChat");
  EXPECT_EQ(seen->platform, platform);

  // The second run uses the same folders, so the settings file is already in the data folder and
  // the callback's check holds without another import. demo has to return to false, as "--demo=1"
  // is not the whole argument "--demo".
  const char* argv2[] = {"quillmot", "--demo=1", "--ollama", nullptr};
  EXPECT_EQ(program_main(3, const_cast<char**>(argv2), start, platform), 0);
  EXPECT_FALSE(seen->demo);
  EXPECT_TRUE(seen->ollama);
}

TEST(ProgramMain, AStartThatThrowsEndsAsAFailureAfterTheReport) {
  TempDir tmp;
  auto platform = std::make_shared<FakePlatform>();
  platform->base_dir = tmp.path().string();
  platform->prog_dir = tmp.path().string();
  int shown = 0;
  const char* argv[] = {"quillmot", nullptr};
  // The callback stands in for the error box and counts its calls. One call, a nonzero status and
  // the log entry together show that program_main runs the start inside the guard.
  const int status = program_main(
      1, const_cast<char**>(argv), [](const StartOptions&) { throw std::runtime_error("no app"); }, platform,
      [&](const std::string&, const std::string&) { ++shown; });
  EXPECT_NE(status, 0);
  EXPECT_EQ(shown, 1);
  EXPECT_NE(read_file(tmp / "QuillmotChat" / "errors.log").find("std::runtime_error: no app\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qm
