// The unpacked Debian package (package_test/root, made by the PackageBuild
// fixture), run from folders that hold nothing of the checkout: its versions,
// a frame from the installed data against the checkout's, the tools' round
// trips, and its files checked by the tools Debian has for them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "headless_run.h"
#include "image_io.h"
#include "run_command.h"
#include "thumbnailer_command.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPackage = PACKAGE_DIR;
const fs::path kRoot = kPackage / "root";
const fs::path kSource = SOURCE_DIR;

std::string Installed(const char* program) { return (kRoot / "usr/bin" / program).string(); }

// The options a program's --help names, e.g. "--size".
std::set<std::string> HelpOptions(const std::string& program) {
  const std::string help = RunCommand(program + " --help").out;
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  return options;
}

// A folder of its own under /tmp for each test, removed after it.
class PackageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Installed("kestrel"))) << "the PackageBuild fixture made no package";
    folder_ =
        fs::temp_directory_path() / ("kestrel_package_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // `command` run in the test's folder; stdout and stderr together.
  CommandOutcome Run(const std::string& command) {
    return RunCommand("cd '" + folder_.string() + "' && " + command + " 2>&1");
  }
  fs::path folder_;
};

TEST_F(PackageTest, EveryProgramPrintsItsNameAndVersion) {
  const std::regex version(std::string("(kestrel|hwl|texgen) ") + KESTREL_VERSION +
                           "( \\(git [^)]+\\))?\n");
  for (const char* program : {"kestrel", "hwl", "texgen"}) {
    for (const std::string& binary :
         {Installed(program), std::string(program == std::string("kestrel") ? KESTREL_BINARY
                                          : program == std::string("hwl")   ? HWL_BINARY
                                                                            : TEXGEN_BINARY)}) {
      const CommandOutcome run = Run(binary + " --version");
      EXPECT_EQ(run.status, 0) << binary;
      EXPECT_TRUE(std::regex_match(run.out, version)) << binary << ": " << run.out;
      EXPECT_EQ(run.out.rfind(std::string(program) + " ", 0), 0u) << run.out;
    }
  }
}

// The installed show finds its data beside itself and draws what the checkout
// draws from data/: the closing picture, which shows the most of its images.
TEST_F(PackageTest, ScreenshotFromTheInstalledDataMatchesTheCheckout) {
  const std::vector<std::string> args = {"--start", "140000", "--screenshot", "140500", "--out",
                                         ".",       "--size", "160x120",      "--seed", "7"};
  const fs::path checkout = folder_ / "checkout";
  fs::create_directories(checkout);
  fs::create_directory_symlink(kSource / "data", checkout / "data");
  const HeadlessRun installed = RunHeadless(Installed("kestrel"), folder_, args);
  ASSERT_EQ(installed.status, 0) << installed.err;
  const HeadlessRun built = RunHeadless(KESTREL_BINARY, checkout, args);
  ASSERT_EQ(built.status, 0) << built.err;
  Image a{}, b{};
  ASSERT_EQ(ReadImageFile((folder_ / "frame_140500.png").string(), &a), "");
  ASSERT_EQ(ReadImageFile((checkout / "frame_140500.png").string(), &b), "");
  EXPECT_EQ(a.width, 160);
  EXPECT_EQ(a.height, 120);
  EXPECT_TRUE(a.bytes == b.bytes) << "the installed show draws another frame";
  size_t lit = 0;
  for (uint8_t v : a.bytes) lit += v > 64;
  EXPECT_GT(lit, a.bytes.size() / 20) << "a dark frame proves nothing";
}

// texgen: the show's program from its source, through its text and back, and
// rendered; hwl: that picture encoded, described and decoded. Every file the
// installed tools write matches the checkout's tools, and the program matches
// data/ byte for byte.
TEST_F(PackageTest, ToolsRoundTrip) {
  const std::string source = (kSource / "assets/bw_one.txt").string();
  const std::vector<std::string> steps = {
      "TEXGEN compile '" + source + "' P.tex",
      "TEXGEN export P.tex > P.txt",
      "TEXGEN compile P.txt Q.tex",
      "TEXGEN render Q.tex P.png --size 64",
      "HWL encode P.png P.hwl --levels 2 --bits 8,6,6",
      "HWL info P.hwl > P.info",
      "HWL decode P.hwl D.ppm",
  };
  for (const char* side : {"installed", "checkout"}) {
    const bool installed = side == std::string("installed");
    fs::create_directories(folder_ / side);
    for (std::string step : steps) {
      step = std::regex_replace(step, std::regex("TEXGEN"),
                                installed ? Installed("texgen") : TEXGEN_BINARY);
      step = std::regex_replace(step, std::regex("HWL"), installed ? Installed("hwl") : HWL_BINARY);
      const CommandOutcome run = Run(std::string("cd ") + side + " && " + step);
      ASSERT_EQ(run.status, 0) << step << "\n" << run.out;
    }
  }
  const std::string program = ReadFile(kSource / "data/bw_one.tex");
  EXPECT_EQ(ReadFile(folder_ / "installed/P.tex"), program);
  EXPECT_EQ(ReadFile(folder_ / "installed/Q.tex"), program);
  for (const char* file : {"P.txt", "P.png", "P.hwl", "P.info", "D.ppm"}) {
    const std::string written = ReadFile(folder_ / "installed" / file);
    EXPECT_FALSE(written.empty()) << file;
    EXPECT_EQ(written, ReadFile(folder_ / "checkout" / file)) << file;
  }
}

struct ManPage {
  const char* program;
  const char* path;  // under usr/share/man
};
const ManPage kManPages[] = {
    {"kestrel", "man6/kestrel.6.gz"}, {"hwl", "man1/hwl.1.gz"}, {"texgen", "man1/texgen.1.gz"}};

// Each page renders without a warning, has the sections a user looks for, and
// names every option its program's --help names.
TEST_F(PackageTest, ManualPagesRenderCleanAndMatchHelp) {
  for (const ManPage& page : kManPages) {
    const std::string file = (kRoot / "usr/share/man" / page.path).string();
    ASSERT_TRUE(fs::exists(file)) << file;
    const CommandOutcome warnings =
        Run("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l '" + file + "' >/dev/null");
    EXPECT_EQ(warnings.status, 0) << file;
    EXPECT_EQ(warnings.out, "") << file;
    const std::string text =
        Run("LC_ALL=C.UTF-8 MANWIDTH=200 man --no-hyphenation -E ascii -l '" + file + "'").out;
    for (const char* section : {"SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES"})
      EXPECT_NE(text.find(section), std::string::npos) << file << " lacks " << section;
    for (const std::string& option : HelpOptions(Installed(page.program)))
      EXPECT_NE(text.find(option), std::string::npos) << file << " lacks " << option;
  }
}

TEST_F(PackageTest, DesktopEntryAndMetadataValidate) {
  const std::string desktop = (kRoot / "usr/share/applications/kestrel.desktop").string();
  const CommandOutcome entry = Run("desktop-file-validate '" + desktop + "'");
  EXPECT_EQ(entry.status, 0) << entry.out;
  EXPECT_EQ(entry.out, "");
  // Started from a menu, the show opens with its dialog: no options.
  EXPECT_NE(ReadFile(desktop).find("\nExec=kestrel\n"), std::string::npos);

  std::vector<fs::path> metainfo;
  for (const auto& entry : fs::directory_iterator(kRoot / "usr/share/metainfo"))
    metainfo.push_back(entry.path());
  ASSERT_EQ(metainfo.size(), 1u);
  const CommandOutcome validate =
      Run("appstreamcli validate --no-net '" + metainfo[0].string() + "'");
  EXPECT_EQ(validate.status, 0) << validate.out;
  const std::string xml = ReadFile(metainfo[0]);
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">kestrel.desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(xml.find("/contact-sheet.png</image>"), std::string::npos);
  EXPECT_NE(xml.find(std::string("version=\"") + KESTREL_VERSION + "\""), std::string::npos);
}

// The program's icon and its file types' (the names the MIME types give).
TEST_F(PackageTest, IconsHaveTheSizesOfTheirFolders) {
  const std::string types = ReadFile(kRoot / "usr/share/mime/packages/kestrel.xml");
  for (const char* icon : {"apps/kestrel.png", "mimetypes/image-x-hwl.png",
                           "mimetypes/application-x-texgen-program.png"}) {
    const std::string name = fs::path(icon).stem().string();
    if (name != "kestrel") {
      EXPECT_NE(types.find("<icon name=\"" + name + "\"/>"), std::string::npos) << icon;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
      const std::string side = std::to_string(size);
      Image image{};
      ASSERT_EQ(
          ReadImageFile((kRoot / "usr/share/icons/hicolor" / (side + "x" + side) / icon).string(),
                        &image),
          "")
          << icon << " " << size;
      EXPECT_EQ(image.width, size) << icon;
      EXPECT_EQ(image.height, size) << icon;
      EXPECT_EQ(image.channels, 4) << icon;  // transparent round the tile or the sheet
    }
  }
}

// The MIME database of a system with the package installed, in `share`: the
// system's types and the package's made into one by update-mime-database, as
// shared-mime-info's trigger does.
void MakeMimeDatabase(const fs::path& share) {
  fs::create_directories(share / "mime/packages");
  for (const fs::path& folder :
       {fs::path("/usr/share/mime/packages"), kRoot / "usr/share/mime/packages"})
    for (const auto& entry : fs::directory_iterator(folder))
      fs::copy_file(entry.path(), share / "mime/packages" / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  ASSERT_EQ(RunCommand("update-mime-database " + ShellQuoted(share / "mime") + " 2>&1").status, 0);
}

// The installed file types as the desktop finds them, asked the two ways
// xdg-mime asks (File::MimeInfo's `mimetype` on a plain desktop, gio on
// GNOME). A .hwl is known by its bytes under any name; a .tex program by its
// bytes where the name alone is TeX's too (gio), while `mimetype` lets a name
// decide before weak magic; TeX stays TeX.
TEST_F(PackageTest, FileTypesAreKnownByNameAndContent) {
  const fs::path share = folder_ / "share";
  MakeMimeDatabase(share);
  fs::copy_file(kSource / "data/logo1.hwl", folder_ / "picture.hwl");
  fs::copy_file(kSource / "data/logo1.hwl", folder_ / "picture.bin");
  fs::copy_file(kSource / "data/bw_one.tex", folder_ / "program.tex");
  fs::copy_file(kSource / "data/bw_one.tex", folder_ / "program.bin");
  std::ofstream(folder_ / "paper.tex") << "% a TeX source\n\\documentclass{article}\n";
  struct Case {
    const char* file;
    const char* plain;  // XDG_CURRENT_DESKTOP unset
    const char* gnome;
  };
  const Case cases[] = {
      {"picture.hwl", "image/x-hwl", "image/x-hwl"},
      {"picture.bin", "image/x-hwl", "image/x-hwl"},
      {"program.bin", "application/x-texgen-program", "application/x-texgen-program"},
      {"program.tex", "text/x-tex", "application/x-texgen-program"},
      {"paper.tex", "text/x-tex", "text/x-tex"},
  };
  const std::string dirs = "XDG_DATA_DIRS=" + ShellQuoted(share) + " ";
  for (const Case& c : cases) {
    EXPECT_EQ(Run("env -u XDG_CURRENT_DESKTOP " + dirs + "xdg-mime query filetype " + c.file).out,
              c.plain + std::string("\n"))
        << c.file;
    EXPECT_EQ(Run(dirs + "XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype " + c.file).out,
              c.gnome + std::string("\n"))
        << c.file;
  }
}

#ifdef QUERY_LOADERS
// The installed loader, registered as the trigger of Debian's gdk-pixbuf
// does (gdk-pixbuf-query-loaders), serves the installed .hwl thumbnailer:
// each show image, named .bin so only its bytes tell, asked at its own size
// comes out with the pixels of the installed `hwl decode`, and asked smaller
// is scaled. The .tex thumbnailer's command renders with the installed texgen.
TEST_F(PackageTest, ThumbnailersAndImageLoaderWorkAsInstalled) {
  const fs::path share = folder_ / "share";
  MakeMimeDatabase(share);
  std::vector<fs::path> loaders;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / "usr/lib"))
    if (entry.path().parent_path().filename() == "loaders") loaders.push_back(entry.path());
  ASSERT_EQ(loaders.size(), 1u);
  EXPECT_EQ(loaders[0].string().substr(kRoot.string().size()),
            std::string(PIXBUF_MODULE_DIR) + "/libpixbufloader-hwl.so");
  ASSERT_EQ(Run(QUERY_LOADERS " " + ShellQuoted(loaders[0]) + " > loaders.cache").status, 0);
  const std::string env = "PATH=" + ShellQuoted(kRoot / "usr/bin") +
                          ":$PATH XDG_DATA_DIRS=" + ShellQuoted(share) +
                          " GDK_PIXBUF_MODULE_FILE=" + ShellQuoted(folder_ / "loaders.cache") + " ";
  const std::string hwlEntry = ReadFile(kRoot / "usr/share/thumbnailers/kestrel-hwl.thumbnailer");
  EXPECT_NE(hwlEntry.find("\nMimeType=image/x-hwl;\n"), std::string::npos);
  int images = 0;
  for (const auto& entry : fs::directory_iterator(kSource / "data")) {
    if (entry.path().extension() != ".hwl") continue;
    ++images;
    const std::string name = entry.path().stem().string();
    fs::copy_file(entry.path(), folder_ / (name + ".bin"));
    ASSERT_EQ(Run(Installed("hwl") + " decode " + name + ".bin " + name + ".png").status, 0);
    Image decoded{}, thumbnail{};
    ASSERT_EQ(ReadImageFile((folder_ / (name + ".png")).string(), &decoded), "");
    const CommandOutcome run =
        Run(env + ThumbnailerCommand(hwlEntry, folder_ / (name + ".bin"), folder_ / "t.png",
                                     std::max(decoded.width, decoded.height)));
    ASSERT_EQ(run.status, 0) << name << ": " << run.out;
    ASSERT_EQ(ReadImageFile((folder_ / "t.png").string(), &thumbnail), "");
    EXPECT_EQ(thumbnail.width, decoded.width) << name;
    ASSERT_EQ(thumbnail.channels, 3) << name;
    EXPECT_TRUE(thumbnail.bytes == decoded.bytes) << name;
  }
  EXPECT_EQ(images, 8);
  const CommandOutcome scaled =
      Run(env + ThumbnailerCommand(hwlEntry, folder_ / "logo3.bin", folder_ / "small.png", 128));
  ASSERT_EQ(scaled.status, 0) << scaled.out;
  Image small{};
  ASSERT_EQ(ReadImageFile((folder_ / "small.png").string(), &small), "");
  EXPECT_EQ(small.width, 128);
  EXPECT_EQ(small.height, 128);

  const std::string texEntry =
      ReadFile(kRoot / "usr/share/thumbnailers/kestrel-texgen.thumbnailer");
  EXPECT_NE(texEntry.find("\nMimeType=application/x-texgen-program;\n"), std::string::npos);
  const fs::path program = kSource / "data/bw_one.tex";
  const CommandOutcome tex =
      Run(env + ThumbnailerCommand(texEntry, program, folder_ / "tex.png", 256));
  ASSERT_EQ(tex.status, 0) << tex.out;
  ASSERT_EQ(
      Run(Installed("texgen") + " render " + ShellQuoted(program) + " rendered.png --size 256")
          .status,
      0);
  EXPECT_EQ(ReadFile(folder_ / "tex.png"), ReadFile(folder_ / "rendered.png"));
}
#endif  // QUERY_LOADERS: built with the image loader

TEST_F(PackageTest, LintianFindsNoError) {
  std::vector<fs::path> packages;
  for (const auto& entry : fs::directory_iterator(kPackage))
    if (entry.path().extension() == ".deb") packages.push_back(entry.path());
  ASSERT_EQ(packages.size(), 1u);
  const CommandOutcome lintian = Run("lintian --fail-on error '" + packages[0].string() + "'");
  EXPECT_EQ(lintian.status, 0) << lintian.out;
  EXPECT_EQ(lintian.out.find("\nE: "), std::string::npos) << lintian.out;
}

// The completion functions run in a plain bash, in a folder holding one file
// of every extension the programs take and a sub-folder.
struct Completion {
  const char* line;  // the words so far; the last one is completed
  const char* offered;
};

const Completion kCompletions[] = {
    {"kestrel --capture ''", "dir f.mkv f.mp4 f.webm"},
    {"kestrel --out ''", "dir"},
    {"kestrel --depth ''", "16 32"},
    {"hwl ''", "--help --version decode encode info"},
    {"hwl encode ''", "dir f.pgm f.png f.ppm"},
    {"hwl encode f.png ''", "dir f.hwl"},
    {"hwl encode f.png f.hwl --", "--bits --levels --threshold"},
    {"hwl decode ''", "dir f.hwl"},
    {"hwl decode f.hwl ''", "dir f.pgm f.png f.ppm"},
    {"hwl info ''", "dir f.hwl"},
    {"texgen ''", "--help --version compile export render"},
    {"texgen render ''", "dir f.tex"},
    {"texgen --size 64 render f.tex ''", "dir f.png f.ppm"},
    {"texgen render f.tex f.png --si", "--size"},
    {"texgen export ''", "dir f.tex"},
    {"texgen compile ''", "dir f.txt"},
    {"texgen compile f.txt ''", "dir f.tex"},
};

std::string Offered(const fs::path& folder, const std::string& line) {
  const std::string program = line.substr(0, line.find(' '));
  const std::string script = (kRoot / "usr/share/bash-completion/completions" / program).string();
  const std::string command = "cd '" + folder.string() + "' && bash -c '. " + script +
                              "; COMP_WORDS=(" + std::regex_replace(line, std::regex("'"), "\"") +
                              "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _" + program +
                              "; printf \"%s\\n\" \"${COMPREPLY[@]}\" | sort | paste -sd \" \"'";
  std::string out = RunCommand(command).out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(PackageTest, CompletionsOfferOptionsAndFilesByCommand) {
  fs::create_directories(folder_ / "dir");
  for (const char* extension : {"png", "ppm", "pgm", "hwl", "tex", "txt", "mp4", "mkv", "webm"})
    std::ofstream(folder_ / (std::string("f.") + extension)) << "";
  for (const Completion& c : kCompletions) EXPECT_EQ(Offered(folder_, c.line), c.offered) << c.line;
  // Every option of the show's --help, offered where an option may stand.
  std::string offered = " ";
  offered += Offered(folder_, "kestrel --");
  offered += ' ';
  for (const std::string& option : HelpOptions(Installed("kestrel")))
    EXPECT_NE(offered.find(" " + option + " "), std::string::npos) << option;
}

}  // namespace
