// The update job end to end: the real binary, headless, in a sandbox with a
// volumes root of its own, against Python's http.server and, for the faults
// that need one, our scripted loopback server. The runs wait for real, so
// they go side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "base/Shell.h"
#include "delta/DeltaFile.h"
#include "delta/FileDescriptor.h"
#include "support/Peer.h"
#include "support/Sandbox.h"
#include "support/TestServer.h"

namespace velmaris {
namespace {

namespace fs = std::filesystem;

const std::string kDownloadFailed = "Errors encountered in downloading the update !";
const std::string kInstallFailed = "Errors encountered in installing the update !";
const std::string kApplication = "/Applications/Velmaris.app";

class UpdateJobEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Files());
    mPython.start("python3", {"-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", mWeb.path(), "0"});
    ASSERT_TRUE(mPython.waitForReadyRead(10000));
    // "Serving HTTP on 127.0.0.1 port 43567 (http://127.0.0.1:43567/) ..."
    mPythonPort = mPython.readAllStandardOutput().split(' ').at(5).toUShort();
  }
  void TearDown() override {
    mPython.kill();
    mPython.waitForFinished();
  }

  std::string Files() const { return mWeb.path().toStdString() + "/downloads/files"; }
  // Velmaris_<version>.dmg.zip on the server: a zip holding the disk image,
  // made of what fill puts in its stage folder, and enough bytes that the
  // archive passes the installation's size limit; signed by minisign with
  // the secret key of that name, if one is given.
  void MakeArchive(const std::string& version, const std::function<void(const std::string& stage)>& fill,
                   const std::string& secret = "") {
    const std::string image = "Velmaris_" + version + ".dmg", stage = Files() + "/stage";
    fs::create_directories(stage);
    fill(stage);
    Shell sh;
    sh.Execute("cd '" + Files() + "' && head -c 30000 /dev/urandom > stage/padding.bin && bsdtar -cf " + image +
               " -C stage . && zip -q " + image + ".zip " + image + " && rm -r " + image + " stage" +
               (secret.empty() ? "" : " && minisign -S -s ../" + secret + " -m " + image + ".zip >/dev/null"));
    ASSERT_EQ(sh.ErrorCode(), 0);
  }
  void MakeRelease(const std::string& version, int resources = 0, const std::string& secret = "") {
    MakeArchive(
        version,
        [&](const std::string& stage) { testing::MakeApplication(stage + "/Velmaris.app", version, resources); },
        secret);
  }
  // Starts the update of the sandbox's application to that version, with
  // no key to check it with unless given.
  void Start(testing::ToolRun& run, const std::string& version, uint16_t port = 0,
             const std::string& repapp = kApplication, const std::string& key = "",
             std::map<std::string, std::string> variables = {}) {
    variables.merge(std::map<std::string, std::string>{
        {"VELMARIS_UPDATE_HOST", "127.0.0.1:" + std::to_string(port ? port : mPythonPort)},
        {"VELMARIS_STALL_SECONDS", "3"},
        {"VELMARIS_UPDATE_PUBLIC_KEY", key}});
    run.Start({"--REPAPP:" + run.At(repapp), "--MAJ:" + version}, variables);
  }
  // Nothing left of the update but the application, whose files only the
  // user may write: no copy beside it, no download but the user's files, no
  // volume, no lock in the shared temporary folder.
  static void ExpectNothingLeft(const testing::ToolRun& run, const std::string& application = kApplication,
                                const std::set<std::string>& users = {}) {
    for (const auto& entry : fs::directory_iterator(fs::path(run.At(application)).parent_path())) {
      EXPECT_EQ(entry.path().filename(), fs::path(application).filename()) << "left beside the application";
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(run.At("/home/Downloads"), error)) {
      EXPECT_TRUE(users.contains(entry.path().filename())) << entry.path() << " left in Downloads";
    }
    for (const auto& entry : fs::recursive_directory_iterator(run.At(application), error)) {
      const fs::perms unsafe =
          fs::perms::set_uid | fs::perms::set_gid | fs::perms::group_write | fs::perms::others_write;
      EXPECT_TRUE(entry.is_symlink() || (entry.status().permissions() & unsafe) == fs::perms::none) << entry.path();
    }
    EXPECT_TRUE(!fs::exists(run.At("/elsewhere")) || fs::is_empty(run.At("/elsewhere")));
    for (const auto& entry : fs::directory_iterator(run.At("/tmp"), error)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("VelmarisMAJ")) << entry.path();
    }
  }
  // The tool's own folder in the Downloads of that run.
  static std::string OwnFolder(const testing::ToolRun& run) {
    const QByteArray path = QByteArray::fromStdString(run.At(kApplication));
    return run.At("/home/Downloads/.VelmarisMAJ-") +
           QCryptographicHash::hash(path, QCryptographicHash::Md5).toHex().left(16).toStdString();
  }

  QTemporaryDir mWeb;
  QProcess mPython;
  uint16_t mPythonPort = 0;
};

TEST_F(UpdateJobEndToEnd, EveryRoadEndsAsDescribedAndNothingSmuggledRuns) {
  // Two key pairs of minisign's; with the first one's public key, only an
  // archive that it signed under its own name installs.
  Shell sh;
  sh.Execute("cd '" + Files() + "/..' && minisign -G -W -p a.pub -s a.key >/dev/null && " +
             "minisign -G -W -p b.pub -s b.key >/dev/null");
  ASSERT_EQ(sh.ErrorCode(), 0) << "minisign is missing: scripts/setup installs it";
  const std::string key =
      QString::fromStdString(testing::ReadFile(Files() + "/../a.pub")).split('\n').at(1).toStdString();
  MakeRelease("2.0.0", 0, "a.key");
  MakeRelease("2.1.0", 0, "a.key");
  sh.Execute("printf x | dd of=" + Files() + "/Velmaris_2.1.0.dmg.zip bs=1 seek=5000 conv=notrunc 2>/dev/null");
  MakeRelease("2.2.0");
  MakeRelease("2.3.0", 0, "b.key");
  for (const std::string extension : {"", ".minisig"}) {
    fs::copy_file(Files() + "/Velmaris_2.0.0.dmg.zip" + extension, Files() + "/Velmaris_2.4.0.dmg.zip" + extension);
  }
  testing::WriteFile(Files() + "/Velmaris_3.0.0.dmg.zip", std::string(20000, 'x'));
  // Disk images whose Velmaris.app is missing, a file, an empty folder, or a
  // link to the home folder or to the root.
  MakeArchive("4.0.0", [](const std::string& stage) { testing::MakeApplication(stage + "/Other.app", "4.0.0"); });
  MakeArchive("5.0.0", [](const std::string& stage) { testing::WriteFile(stage + "/Velmaris.app", "5.0.0"); });
  MakeArchive("6.0.0", [](const std::string& stage) { fs::create_directories(stage + "/Velmaris.app"); });
  MakeArchive("7.0.0", [](const std::string& stage) {
    fs::create_directory_symlink(QDir::homePath().toStdString(), stage + "/Velmaris.app");
  });
  MakeArchive("8.0.0", [](const std::string& stage) { fs::create_directory_symlink("/", stage + "/Velmaris.app"); });
  // Contents/MacOS a link to programs elsewhere.
  MakeArchive("9.0.0", [](const std::string& stage) {
    fs::create_directories(stage + "/Velmaris.app/Contents");
    fs::create_directory_symlink("/bin", stage + "/Velmaris.app/Contents/MacOS");
  });
  const std::string archive = testing::ReadFile(Files() + "/Velmaris_2.0.0.dmg.zip");
  const std::string start =
      "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n" + archive.substr(0, 20000);
  testing::TestServer cutShort, stalled, notFound, noLength;
  cutShort.Serve(
      {{testing::TestServer::ReadRequest(), testing::TestServer::Send(start), testing::TestServer::Close()}});
  stalled.Serve({{testing::TestServer::ReadRequest(), testing::TestServer::Send(start)}});
  notFound.Serve(
      {{testing::TestServer::ReadRequest(),
        testing::TestServer::Send("HTTP/1.0 404 Not Found\r\nContent-Length: 20000\r\n\r\n" + std::string(20000, '<')),
        testing::TestServer::Close()}});
  noLength.Serve({{testing::TestServer::ReadRequest(),
                   testing::TestServer::Send("HTTP/1.0 200 OK\r\n\r\n" + std::string(20000, 'x')),
                   testing::TestServer::Pause(100), testing::TestServer::Send(std::string(250000, 'x'))}});
  const std::vector<std::string> installed = {"Download Velmaris_2.0.0.dmg.zip in progress...", "100%",
                                              "Update installation in progress..."};
  // What an update that was cut off left behind: a copy beside the
  // application, a volume still mounted, the downloads, the tool's folder;
  // and the user's own files in Downloads, which stay as they are.
  const std::set<std::string> users = {"Velmaris_2.0.0.dmg", "__MACOSX", "notes.txt"};
  const auto usersFiles = [&users](testing::ToolRun& run) {
    for (const std::string& user : users) {
      const fs::path file = run.At("/home/Downloads/" + user + (user.ends_with("txt") ? "" : "/x"));
      fs::create_directories(file.parent_path());
      testing::WriteFile(file, "mine");
    }
  };
  const auto leftovers = [&usersFiles](testing::ToolRun& run) {
    testing::MakeApplication(run.At("/Applications/.Velmaris.app.incoming"), "2.0.0", 5);
    testing::MakeApplication(OwnFolder(run) + "/Velmaris_2.0.0/Velmaris.app", "0.9");
    fs::create_directories(OwnFolder(run) + "/Velmaris_2.0.0.dmg");
    fs::create_directories(OwnFolder(run) + "/.Velmaris_2.0.0.x2Yq9Z/Velmaris.app");
    testing::WriteFile(OwnFolder(run) + "/Velmaris_2.0.0.dmg.zip", "stale");
    usersFiles(run);
  };
  MakeRelease("2.6.0", 1000);
  // Archives that hold more than their disk image, or an image that is a link or a folder.
  MakeRelease("2.5.0");
  sh.Execute(
      "cd '" + Files() + "' && mkdir -p extra/__MACOSX && echo theirs > extra/notes.txt && " +
      "echo theirs > extra/__MACOSX/x && ln -s / extra/link && (cd extra && zip -y -q -r " +
      "../Velmaris_2.5.0.dmg.zip .) && rm -r extra && head -c 20000 /dev/urandom > pad && " +
      "ln -s /etc/hostname Velmaris_13.0.0.dmg && zip -y -q Velmaris_13.0.0.dmg.zip Velmaris_13.0.0.dmg pad && " +
      "mkdir Velmaris_14.0.0.dmg && mv pad Velmaris_14.0.0.dmg && zip -q -r Velmaris_14.0.0.dmg.zip " +
      "Velmaris_14.0.0.dmg && rm -r Velmaris_13.0.0.dmg Velmaris_14.0.0.dmg");
  ASSERT_EQ(sh.ErrorCode(), 0);
  // Another application's bundle; a program run with its owner's rights and
  // files anyone may write; a fifo, which no bundle holds.
  MakeArchive("10.0.0", [](const std::string& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "10.0.0", 0, "com.example.Other");
  });
  MakeArchive("11.0.0", [](const std::string& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "11.0.0");
    fs::permissions(stage + "/Velmaris.app/Contents/MacOS/Velmaris", fs::perms(04777));
    fs::permissions(stage + "/Velmaris.app/Contents/Resources", fs::perms(02777));
  });
  MakeArchive("12.0.0", [](const std::string& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "12.0.0");
    mkfifo((stage + "/Velmaris.app/Contents/fifo").c_str(), 0644);
  });
  struct Row {
    const char* name;
    std::string version = "2.0.0";
    uint16_t port = 0;                       // 0 for Python's server
    std::string application = kApplication;  // under the sandbox; installed as version 1
    std::string repapp = application;
    std::vector<std::string> messages = {kInstallFailed};  // on stderr, in order
    std::string installed = "1";                           // the version afterwards
    std::string opened = "opened " + installed + "\n";     // what the re-opened application wrote
    std::string key = "";                                  // the public key to check the archive with
    std::function<void(testing::ToolRun&)> before = [](testing::ToolRun& tool) {
      fs::create_directories(tool.At("/home/Downloads"));
    };
    std::vector<std::string> log = {};  // in the update log, in order
    std::function<void(const testing::ToolRun&, const std::string& errors)> after = {};
    std::map<std::string, std::string> variables = {};
    std::set<std::string> users = {};  // the user's files in Downloads, which stay
    int signal = 0;                    // sent once the condition holds
    std::function<bool(const testing::ToolRun&)> when = {};
    testing::ToolRun run = {};
    bool signalled = false;
  } rows[] = {
      {.name = "success without a key",
       .messages = {installed[0], installed[1], "the archive is not authenticated", installed[2]},
       .installed = "2.0.0",
       .log = {"update job: ", "to 2.0.0", "/downloads/files/Velmaris_2.0.0.dmg.zip: 200 OK, ", " bytes in ",
               "signature: no update key", "command: unzip", "(exit status 0)", "command: ditto",
               "installation: the new application stands at ", "command: open", "end of the run"}},
      // Past 1 MiB the log moves aside; a log that can't be written changes nothing.
      {.name = "a log of 1 MiB",
       .messages = installed,
       .installed = "2.0.0",
       .before =
           [](testing::ToolRun& run) {
             fs::create_directories(run.At("/home/.local/state/Velmaris"));
             testing::WriteFile(run.At("/home/.local/state/Velmaris/VelmarisMAJ.log"), std::string(1 << 20, '.'));
           },
       .log = {"started: ", "end of the run"},
       .after =
           [](const testing::ToolRun& run, const std::string&) {
             EXPECT_EQ(testing::ReadFile(run.At("/home/.local/state/Velmaris/VelmarisMAJ.log.1")),
                       std::string(1 << 20, '.'));
           }},
      {.name = "no log can be written",
       .messages = installed,
       .installed = "2.0.0",
       .before =
           [](testing::ToolRun& run) {
             fs::create_directories(run.At("/home/.local/state"));
             testing::WriteFile(run.At("/home/.local/state/Velmaris"), "");
           }},
      {.name = "signed", .messages = installed, .installed = "2.0.0", .key = key},
      {.name = "signed, then changed",
       .version = "2.1.0",
       .messages = {"100%", kDownloadFailed, "the signature does not verify"},
       .key = key},
      {.name = "not signed",
       .version = "2.2.0",
       .messages = {kDownloadFailed, "the signature's download failed: http://127.0.0.1:", ".minisig: 404"},
       .key = key},
      {.name = "signed with another key",
       .version = "2.3.0",
       .messages = {kDownloadFailed, "the key id does not match the key"},
       .key = key},
      {.name = "an older signed archive under the new name",
       .version = "2.4.0",
       .messages = {kDownloadFailed, "the trusted comment names another file"},
       .key = key},
      {.name = "a 404 page",
       .version = "9.9.9",
       .messages = {kDownloadFailed, "Velmaris_9.9.9.dmg.zip: 404 File not found", "Update log: "},
       .log = {"started: ", "update job: ", "Velmaris.app, version 1, to 9.9.9", "download: GET http://127.0.0.1:",
               "/downloads/files/Velmaris_9.9.9.dmg.zip: 404 File not found", "failure: the download failed: http://",
               "dialog: Errors encountered in downloading", "command: open", "(exit status 0)", "end of the run"}},
      // Not one percentage of the error page shows.
      {.name = "a 404 page over 10000 bytes",
       .port = notFound.Port(),
       .messages = {kDownloadFailed, ": 404 Not Found"},
       .after = [](const testing::ToolRun&,
                   const std::string& errors) { EXPECT_EQ(errors.find('%'), std::string::npos); }},
      {.name = "a refused connection",
       .port = testing::TestServer::RefusingPort(),
       .messages = {kDownloadFailed, "connection refused by 127.0.0.1:"}},
      {.name = "an archive cut short",
       .port = cutShort.Port(),
       .messages = {kDownloadFailed, ": the connection ended after 20000 of "}},
      {.name = "a corrupt zip", .version = "3.0.0"},
      {.name = "no Velmaris.app in the image", .version = "4.0.0"},
      {.name = "Velmaris.app a file", .version = "5.0.0"},
      {.name = "Velmaris.app an empty folder", .version = "6.0.0"},
      {.name = "Velmaris.app a link to the home folder", .version = "7.0.0"},
      {.name = "Velmaris.app a link to the root", .version = "8.0.0"},
      {.name = "Contents/MacOS a link", .version = "9.0.0"},
      {.name = "no bundle to replace", .application = "/Applications/Velmaris"},
      {.name = "a stalled server, resumed five times",
       .port = stalled.Port(),
       .messages = {"Connection lost, resuming... (5/5)", kDownloadFailed, "given up after 5 resumes"},
       .variables = {{"VELMARIS_STALL_SECONDS", "1"}}},
      // Headless, the amount shows as the percentage does, the last one too.
      {.name = "no length, then a stall",
       .port = noLength.Port(),
       .messages = {"Download Velmaris_2.0.0.dmg.zip in progress...", "VelmarisMAJ: 270 KB\n", kDownloadFailed},
       .variables = {{"VELMARIS_STALL_SECONDS", "1"}}},
      // Would a 404 page of this name be downloaded, its removal would run the command.
      {.name = "a smuggling version", .version = "2.0.0;cd;touch${IFS}smuggled;", .messages = {kDownloadFailed}},
      {.name = "a smuggling path",
       .application = "/Velmaris.app\";touch \"$HOME/smuggled",
       .messages = {"The launch of VelmarisMAJ must be initiated by Velmaris!"},
       .opened = ""},
      {.name = "a path ending in /", .repapp = kApplication + "/", .messages = installed, .installed = "2.0.0"},
      {.name = "no Downloads folder", .messages = installed, .installed = "2.0.0", .before = [](testing::ToolRun&) {}},
      {.name = "what an interrupted update left, beside the user's files",
       .messages = installed,
       .installed = "2.0.0",
       .before = leftovers,
       .users = users},
      {.name = "an archive with more than the disk image",
       .version = "2.5.0",
       .messages = {installed[2]},
       .installed = "2.5.0",
       .before = usersFiles,
       .users = users},
      {.name = "the disk image a link", .version = "13.0.0"},
      {.name = "the disk image a folder", .version = "14.0.0"},
      {.name = "another application's bundle",
       .version = "10.0.0",
       .messages = {kInstallFailed, "is not app.velmaris.Velmaris"}},
      {.name = "setuid and writable for all", .version = "11.0.0", .messages = {installed[2]}, .installed = "11.0.0"},
      {.name = "a fifo in the bundle", .version = "12.0.0"},
      {.name = "a value cut at \"--\"",
       .application = "/Applications/Old.app",
       .repapp = "/Applications/Old.app--keep/Velmaris.app",
       .messages = {"The launch of VelmarisMAJ must be initiated by Velmaris!"},
       .opened = ""},
      {.name = "a version of nearly 128 KiB, the most that an argument may hold",
       .version = std::string(130000, '1'),
       .messages = {kDownloadFailed, "no version number"}},
      {.name = "HOME not absolute",
       .messages = {kDownloadFailed, "HOME is not set to an absolute path"},
       .variables = {{"HOME", "home"}}},
      {.name = "the lock's folder a link elsewhere",
       .messages = installed,
       .installed = "2.0.0",
       .before =
           [](testing::ToolRun& run) {
             fs::create_directories(run.At("/elsewhere"));
             fs::create_directories(run.At("/home/.cache"));
             fs::create_directory_symlink(run.At("/elsewhere"), run.At("/home/.cache/VelmarisMAJ"));
           }},
      {.name = "SIGTERM during the download",
       .port = stalled.Port(),
       .messages = {installed[0]},
       .variables = {{"VELMARIS_STALL_SECONDS", "30"}},
       .signal = SIGTERM,
       .when = [](const testing::ToolRun& run) { return fs::exists(OwnFolder(run) + "/Velmaris_2.0.0.dmg.zip"); }},
      {.name = "SIGHUP during the installation",
       .version = "2.6.0",
       .messages = {installed[2]},
       .installed = "2.6.0",
       .signal = SIGHUP,
       .when = [](const testing::ToolRun& run) { return fs::exists(run.At("/Applications/.Velmaris.app.incoming")); }},
      {.name = "the old application set aside by an interrupted update",
       .messages = installed,
       .installed = "2.0.0",
       .before =
           [](testing::ToolRun& run) {
             fs::rename(run.At(kApplication), run.At("/Applications/.Velmaris.app.outgoing"));
           }},
  };
  for (Row& row : rows) {
    testing::MakeApplication(row.run.At(row.application), "1");
    row.before(row.run);
    Start(row.run, row.version, row.port, row.repapp, row.key, row.variables);
  }
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 60000 &&
         std::ranges::any_of(rows, [](const Row& r) { return r.signal && !r.signalled; })) {
    for (Row& row : rows) {
      if (!row.signal || row.signalled || !row.when(row.run)) continue;
      row.run.Signal(row.signal);
      row.signalled = true;
    }
    QThread::msleep(5);
  }
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.signalled, row.signal != 0);
    testing::ToolRun& run = row.run;
    const std::string errors = run.Finish();
    const std::string log = testing::ReadFile(run.At("/home/.local/state/Velmaris/VelmarisMAJ.log"));
    for (const auto& [expected, in] : {std::pair{&row.messages, &errors}, std::pair{&row.log, &log}}) {
      size_t from = 0;
      for (const std::string& line : *expected) {
        from = in->find(line, from);
        EXPECT_NE(from, std::string::npos) << line << " not in\n" << *in;
      }
    }
    if (row.after) row.after(run, errors);
    const bool failed = std::ranges::any_of(row.messages, [](const std::string& m) { return m.starts_with("Errors"); });
    EXPECT_EQ(errors.find("Errors encountered") != std::string::npos, failed) << errors;
    EXPECT_EQ(errors.find("fresh"), std::string::npos) << errors;
    if (!row.key.empty()) {
      EXPECT_EQ(errors.find("not authenticated"), std::string::npos) << errors;
    }
    EXPECT_EQ(testing::InstalledVersion(run.At(row.application)), row.installed);
    ExpectNothingLeft(run, row.application, row.users);
    if (!row.users.empty()) {
      EXPECT_EQ(testing::ReadFile(run.At("/home/Downloads/notes.txt")), "mine");
    }
    EXPECT_FALSE(fs::exists(run.At("/home/smuggled")));
    EXPECT_EQ(run.Opened(!row.opened.empty()), row.opened);
  }
}

// The deltas of a bundle of 400 files made by the publishing script, one
// from each version that a row has installed: the right one builds the new
// tree exactly from a tenth of the archive's bytes at most; a modified
// application, a tampered delta, a version without a delta and hostile
// deltas signed all the same each end with that tree through the archive,
// nothing written outside the staging folder.
TEST_F(UpdateJobEndToEnd, ADeltaBuildsTheNewTreeAndAnyDoubtTakesTheArchive) {
  const std::string site = mWeb.path().toStdString(), old = site + "/10/Velmaris.app",
                    fresh = site + "/11/Velmaris.app";
  Shell sh;
  sh.Execute("cd '" + site + "' && minisign -G -W -p a.pub -s a.key >/dev/null");
  ASSERT_EQ(sh.ErrorCode(), 0) << "minisign is missing: scripts/setup installs it";
  const std::string key = QString::fromStdString(testing::ReadFile(site + "/a.pub")).split('\n').at(1).toStdString();
  // Version 11 changes a 16 MiB program in three places and three files,
  // removes one, adds one and changes a mode; the framework's links stay.
  testing::MakeApplication(old, "10");
  sh.Execute("cd '" + old + "/Contents' && mkdir -p Data Frameworks/K.framework/Versions/A && for i in $(seq 400); " +
             "do head -c $((i * 40)) /dev/urandom > Data/$i; done && head -c 16777216 /dev/urandom > MacOS/core && " +
             "echo k > Frameworks/K.framework/Versions/A/K && ln -s A Frameworks/K.framework/Versions/Current && " +
             "ln -s Versions/Current/K Frameworks/K.framework/K && mkdir ../../../11 && cp -a '" + old + "' '" + fresh +
             "' && cd '" + fresh + "/Contents' && for at in 1000 5000000 12000000; do printf 11 | " +
             "dd of=MacOS/core bs=1 seek=$at conv=notrunc 2>/dev/null; done && echo 11 | tee Data/1 Data/2 > Data/3 " +
             "&& rm Data/4 && echo new > Data/401 && chmod 700 Data/5 && head -c 67108864 /dev/zero | " +
             "zstd -q --zstd=wlog=10 > '" + site + "/bomb.zst'");
  ASSERT_EQ(sh.ErrorCode(), 0) << "zstd is missing: scripts/setup installs it";
  testing::MakeApplication(fresh, "11");
  // The last file that the delta carries, the one the hostile rows turn against the tool.
  const auto carried = [](DeltaManifest& manifest) {
    return std::find_if(manifest.entries.rbegin(), manifest.entries.rend(), [](auto& e) { return e.frameSize > 0; });
  };
  using Hostile = std::function<void(DeltaManifest&, std::vector<std::string>&, const testing::ToolRun&)>;
  struct Row {
    const char* name;
    std::string installed;      // the version of the installed application, its own
    std::string fallback = "";  // why the delta is not used, "" when it is
    Hostile hostile = nullptr;
    testing::ToolRun run = {};
  } rows[] = {
      {.name = "the delta", .installed = "10"},
      {.name = "a modified application", .installed = "10m", .fallback = "the installed application was modified"},
      {.name = "a tampered delta", .installed = "10t", .fallback = "the signature does not verify"},
      {.name = "no delta from that version", .installed = "9", .fallback = "_to_11.delta: 404"},
      {.name = "a path through ..",
       .installed = "10a",
       .fallback = "is not a plain path inside the bundle",
       .hostile = [&](auto& manifest, auto&, auto&) { carried(manifest)->path = "../../escaped"; }},
      {.name = "an absolute path",
       .installed = "10b",
       .fallback = "is not a plain path inside the bundle",
       .hostile = [&](auto& manifest, auto&, auto& run) { carried(manifest)->path = run.At("/escaped"); }},
      {.name = "a file written through a link out of the bundle",
       .installed = "10c",
       .fallback = "points outside the bundle",
       .hostile =
           [&](auto& manifest, auto&, auto&) {
             carried(manifest)->path = "Contents/out/escaped";
             manifest.entries.insert(carried(manifest).base() - 1,
                                     {.path = "Contents/out", .kind = EntryKind::Link, .target = "../.."});
           }},
      {.name = "a patch that expands without end",
       .installed = "10d",
       .fallback = "expands past its file's",
       .hostile =
           [&](auto& manifest, auto& frames, auto&) {
             frames.back() = testing::ReadFile(site + "/bomb.zst");
             carried(manifest)->frameSize = frames.back().size();
           }},
  };
  std::string froms;
  for (const Row& row : rows) {
    if (row.installed == "10") continue;
    sh.Execute("mkdir '" + site + "/" + row.installed + "' && cp -a '" + old + "' '" + site + "/" + row.installed +
               "'");
    testing::MakeApplication(site + "/" + row.installed + "/Velmaris.app", row.installed);
    if (row.installed != "9") froms += " --from '" + site + "/" + row.installed + "/Velmaris.app'";
  }
  sh.Execute("VELMARIS_DELTA_WRITER='" VELMARIS_BUILD_DIR "/velmaris_delta' '" VELMARIS_SOURCE_DIR
             "/scripts/publish-update' --from '" +
             old + "'" + froms + " '" + fresh + "' 11 '" + site + "' '" + site +
             "/a.key' >/dev/null && printf x | dd of=" + Files() + "/" + DeltaFileName("10t", "11") +
             " bs=1 seek=3000 conv=notrunc 2>/dev/null");
  ASSERT_EQ(sh.ErrorCode(), 0);
  for (Row& row : rows) {
    sh.Execute("mkdir -p '" + row.run.At("/Applications") + "' && cp -a '" + site + "/" + row.installed +
               "/Velmaris.app' '" + row.run.At(kApplication) + "'");
    if (row.installed == "10m") testing::WriteFile(row.run.At(kApplication + "/Contents/Data/7"), "changed");
    if (row.hostile) {
      // The delta turned hostile, and signed again.
      const std::string path = Files() + "/" + DeltaFileName(row.installed, "11");
      const FileDescriptor file(::open(path.c_str(), O_RDONLY));
      DeltaReader reader;
      ASSERT_EQ(reader.Open(ReadFromFile(file.Get()), fs::file_size(path)), "");
      DeltaManifest manifest = reader.Manifest();
      std::vector<std::string> frames;
      for (size_t i = 0; i < manifest.entries.size(); ++i) {
        if (manifest.entries[i].frameSize > 0) {
          ASSERT_EQ(reader.Frame(i, frames.emplace_back()), "");
        }
      }
      row.hostile(manifest, frames, row.run);
      ASSERT_EQ(WriteDeltaFile(path, manifest, frames), "");
      sh.Execute("minisign -S -s '" + site + "/a.key' -m '" + path + "' >/dev/null");
    }
    Start(row.run, "11", 0, kApplication, key);
  }
  // Each path with its kind, mode and link target, and a file's content by its digest.
  const auto tree = [](const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const fs::file_status status = entry.symlink_status();
      std::string& seen = entries[entry.path().lexically_relative(folder).string()];
      seen = std::to_string(int(status.type())) + " " + std::to_string(int(status.permissions()));
      if (fs::is_symlink(status)) seen += " " + fs::read_symlink(entry.path()).string();
      if (fs::is_regular_file(status))
        seen += " " + std::to_string(std::hash<std::string>()(testing::ReadFile(entry.path())));
    }
    return entries;
  };
  const auto expected = tree(fresh);
  ASSERT_TRUE(expected.at("Contents/Frameworks/K.framework/K").ends_with(" Versions/Current/K"));
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string errors = row.run.Finish();
    EXPECT_NE(errors.find(row.fallback == "" ? "Update installation in progress..." : row.fallback), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("is not used") == std::string::npos, row.fallback == "") << errors;
    EXPECT_EQ(errors.find("Errors encountered"), std::string::npos) << errors;
    EXPECT_TRUE(tree(row.run.At(kApplication)) == expected);
    ExpectNothingLeft(row.run);
    EXPECT_FALSE(fs::exists(row.run.At("/escaped")));
    EXPECT_EQ(row.run.Opened(true), "opened 11\n");
  }
  // What Python served for the delta from version 10: the delta and its signature.
  mPython.kill();
  mPython.waitForFinished();
  uint64_t served = 0;
  for (const QString& line : QString(mPython.readAllStandardError()).split('\n')) {
    if (line.contains("_10_to_11") && line.contains("\" 200 ")) {
      served += fs::file_size(site + line.section(' ', 6, 6).toStdString());
    }
  }
  EXPECT_GT(served, 0U);
  EXPECT_LE(served, fs::file_size(Files() + "/Velmaris_11.dmg.zip") / 10);
}

// The hosts that publishers use: nginx over TLS, its certificate from a test
// authority that SSL_CERT_FILE names, and its 301 from http to https;
// tinyproxy asking for credentials. Each failure takes the download's road
// with its reason on stderr.
TEST_F(UpdateJobEndToEnd, HTTPSRedirectsAndProxies) {
  QTemporaryDir peers;
  std::string tls, plain, redirect, proxy;
  for (std::string* port : {&tls, &plain, &redirect, &proxy})
    *port = std::to_string(testing::TestServer::RefusingPort());
  fs::create_directories(peers.filePath("nginx/tls.d").toStdString());
  testing::WriteFile(peers.filePath("nginx/tls.d/test.conf").toStdString(),
                     "location ~ _loop { absolute_redirect off; return 302 $uri; }\nlocation ~ _down { return 301 "
                     "http://127.0.0.1:" +
                         plain + "/downloads/files/Velmaris_2.0.0.dmg.zip; }\n");
  testing::Peer nginx(VELMARIS_SOURCE_DIR "/tests/support/serve-nginx",
                      {peers.filePath("nginx"), mWeb.path(), tls.c_str(), plain.c_str(), redirect.c_str()});
  testing::Peer tinyproxy(VELMARIS_SOURCE_DIR "/tests/support/serve-tinyproxy",
                          {peers.filePath("tinyproxy"), proxy.c_str(), "user", "secret"});
  for (auto [peer, port] : {std::pair{&nginx, tls}, {&tinyproxy, proxy}}) {
    if (!peer->Listens("127.0.0.1", std::stoi(port))) GTEST_SKIP() << peer->Why();
  }
  Shell sh;
  sh.Execute("cd '" + Files() + "/..' && minisign -G -W -p a.pub -s a.key >/dev/null");
  const std::string key =
      QString::fromStdString(testing::ReadFile(Files() + "/../a.pub")).split('\n').at(1).toStdString();
  const std::string https = "https://127.0.0.1:" + tls;
  MakeRelease("2.0.0", 0, "a.key");
  const std::map<std::string, std::string> trusted = {{"VELMARIS_UPDATE_HOST", https},
                                                      {"SSL_CERT_FILE", peers.filePath("nginx/ca.pem").toStdString()}};
  const auto with = [&trusted](std::map<std::string, std::string> more) {
    more.insert(trusted.begin(), trusted.end());
    return more;
  };
  struct Row {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string reason = "";  // of a failure
    std::string version = "2.0.0";
    testing::ToolRun run = {};
  } rows[] = {
      {.name = "https", .variables = trusted},
      {.name = "http redirected to https, the signature too",
       .variables = with({{"VELMARIS_UPDATE_HOST", "127.0.0.1:" + redirect}, {"VELMARIS_UPDATE_PUBLIC_KEY", key}})},
      {.name = "an untrusted authority",
       .variables = {{"VELMARIS_UPDATE_HOST", https}},
       .reason = "certificate is not trusted"},
      {.name = "a wrong host name",
       .variables = with({{"VELMARIS_UPDATE_HOST", "https://localhost:" + tls}}),
       .reason = "host name mismatch"},
      {.name = "https redirected to http",
       .variables = trusted,
       .reason = "redirect from https to http refused",
       .version = "down"},
      {.name = "a redirect loop", .variables = trusted, .reason = "redirect loop", .version = "loop"},
      {.name = "https through the proxy", .variables = with({{"https_proxy", "user:secret@127.0.0.1:" + proxy}})},
      {.name = "https through the proxy, a wrong password",
       .variables = with({{"HTTPS_PROXY", "http://user:x@127.0.0.1:" + proxy}}),
       .reason = "refused the credentials ("},
      {.name = "http through the proxy", .variables = {{"http_proxy", "http://user:secret@127.0.0.1:" + proxy}}},
      {.name = "http through the proxy, no credentials",
       .variables = {{"http_proxy", "127.0.0.1:" + proxy}},
       .reason = "asks for credentials (407)"},
      {.name = "no_proxy", .variables = {{"http_proxy", "127.0.0.1:1"}, {"no_proxy", "example.com, 127.0.0.1"}}},
  };
  for (Row& row : rows) {
    testing::MakeApplication(row.run.At(kApplication), "1");
    fs::create_directories(row.run.At("/home/Downloads"));
    Start(row.run, row.version, 0, kApplication, "", row.variables);
  }
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string errors = row.run.Finish(), version = row.reason.empty() ? "2.0.0" : "1";
    EXPECT_NE(errors.find(row.reason.empty() ? "Update installation in progress..." : row.reason), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("Errors encountered in downloading") == std::string::npos, row.reason.empty()) << errors;
    EXPECT_EQ(testing::InstalledVersion(row.run.At(kApplication)), version);
    ExpectNothingLeft(row.run);
    EXPECT_EQ(row.run.Opened(true), "opened " + version + "\n");
  }
}

// Killed at any moment, and every process it started with it, the tool
// leaves a whole application, old or new, and the next run installs the new
// one and leaves nothing behind.
TEST_F(UpdateJobEndToEnd, KilledAtAnyMomentTheApplicationStaysWholeAndTheRetryInstalls) {
  constexpr int kResources = 1000;
  MakeRelease("2.0.0", kResources);
  struct Moment {
    const char* name;
    std::function<bool(const testing::ToolRun&)> reached;
    std::string standing;  // the version at the application's path once killed
    testing::ToolRun run = {};
    bool killed = false;
  } moments[] = {
      // The stand-in of hdiutil unpacks the image beside its mount point.
      {.name = "during the attach",
       .reached =
           [](const testing::ToolRun& run) {
             std::error_code error;
             return std::ranges::any_of(fs::directory_iterator(OwnFolder(run), error), [](const auto& entry) {
               return entry.path().filename().string().starts_with(".Velmaris_2.0.0.");
             });
           },
       .standing = "1"},
      {.name = "during the copy",
       .reached =
           [](const testing::ToolRun& run) { return fs::exists(run.At("/Applications/.Velmaris.app.incoming")); },
       .standing = "1"},
      // The second's wait that follows the copy.
      {.name = "between the copy and the swap",
       .reached =
           [](const testing::ToolRun& run) {
             const auto family = run.Family();
             return std::ranges::any_of(family, [](const auto& process) { return process.second == "sleep"; }) &&
                    testing::ReadFile(run.At(kApplication + "/Contents/version.txt")) == "1";
           },
       .standing = "1"},
      {.name = "after the swap",
       .reached =
           [](const testing::ToolRun& run) {
             return testing::ReadFile(run.At(kApplication + "/Contents/version.txt")) == "2.0.0";
           },
       .standing = "2.0.0"},
  };
  for (Moment& moment : moments) {
    testing::MakeApplication(moment.run.At(kApplication), "1", kResources);
    Start(moment.run, "2.0.0");
  }
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 60000 && std::ranges::any_of(moments, [](const Moment& m) { return !m.killed; })) {
    for (Moment& moment : moments) {
      if (moment.killed || !moment.reached(moment.run)) continue;
      moment.run.Kill();
      moment.killed = true;
    }
    QThread::msleep(2);
  }
  for (Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    ASSERT_TRUE(moment.killed);
    EXPECT_EQ(testing::InstalledVersion(moment.run.At(kApplication)), moment.standing);
    Start(moment.run, "2.0.0");
  }
  for (Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    const std::string errors = moment.run.Finish();
    EXPECT_EQ(errors.find("Errors encountered"), std::string::npos) << errors;
    EXPECT_EQ(testing::InstalledVersion(moment.run.At(kApplication)), "2.0.0");
    ExpectNothingLeft(moment.run);
  }
}

// Two runs on one application at once: one does the update, the other ends
// at once without touching anything.
// An archive is never fetched twice: a run killed half-way leaves what the
// next run goes on with (unless the server's file changed, or it has no
// ranges), and in one run a connection that drips, stalls or drops goes on
// where it stopped.
TEST_F(UpdateJobEndToEnd, ADownloadIsNeverMadeTwice) {
  QTemporaryDir peers;
  const std::string tls = std::to_string(testing::TestServer::RefusingPort()),
                    log = peers.filePath("access.log").toStdString();
  fs::create_directories(peers.filePath("nginx/tls.d").toStdString());
  testing::WriteFile(peers.filePath("nginx/tls.d/slow.conf").toStdString(), "limit_rate 300k;\n");
  testing::Peer nginx(
      VELMARIS_SOURCE_DIR "/tests/support/serve-nginx",
      {peers.filePath("nginx"), mWeb.path(), tls.c_str(), QString::number(testing::TestServer::RefusingPort()),
       QString::number(testing::TestServer::RefusingPort())});
  if (!nginx.Listens("127.0.0.1", std::stoi(tls))) GTEST_SKIP() << nginx.Why();
  // Releases of a megabyte and a half, whose application says which content it came from.
  const auto large = [](const std::string& content) {
    return [content](const std::string& stage) {
      testing::MakeApplication(stage + "/Velmaris.app", content);
      Shell sh;
      sh.Execute("head -c 1500000 /dev/urandom > '" + stage + "/large.bin'");
    };
  };
  for (const std::string version : {"3.0.0", "3.1.0", "3.2.0"}) MakeArchive(version, large(version));
  MakeRelease("2.0.0");
  // In one run: the archive's first 30% and four bytes dripped, then a stall; a resume that drops half-way; the rest.
  const std::string archive = testing::ReadFile(Files() + "/Velmaris_2.0.0.dmg.zip");
  const size_t size = archive.size(), stalled = size * 3 / 10 + 4, dropped = stalled + (size - stalled) / 2;
  const auto partial = [&](size_t from, size_t to) {
    return testing::TestServer::Send("HTTP/1.0 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
                                     "-" + std::to_string(size - 1) + "/" + std::to_string(size) +
                                     "\r\nContent-Length: " + std::to_string(size - from) + "\r\n\r\n" +
                                     archive.substr(from, to - from));
  };
  testing::TestServer drip;
  testing::TestServer::Script dripping = {
      testing::TestServer::ReadRequest(),
      testing::TestServer::Send("HTTP/1.0 200 OK\r\nETag: \"e1\"\r\nContent-Length: " + std::to_string(size) +
                                "\r\n\r\n" + archive.substr(0, stalled - 4))};
  for (size_t byte = stalled - 4; byte < stalled; ++byte) {
    dripping.push_back(testing::TestServer::Pause(500));
    dripping.push_back(testing::TestServer::Send(archive.substr(byte, 1)));
  }
  drip.Serve({dripping,
              {testing::TestServer::ReadRequest(), partial(stalled, dropped), testing::TestServer::Close()},
              {testing::TestServer::ReadRequest(), partial(dropped, size), testing::TestServer::Close()}});
  const std::map<std::string, std::string> https = {{"VELMARIS_UPDATE_HOST", "https://127.0.0.1:" + tls},
                                                    {"SSL_CERT_FILE", peers.filePath("nginx/ca.pem").toStdString()}};
  struct Row {
    const char* name;
    std::string version;
    std::map<std::string, std::string> variables = {};
    bool kill = false;  // at half of the archive, then a second run
    std::function<void(testing::ToolRun&)> between = [](testing::ToolRun&) {};
    double received = 1.0;  // the most of the archive that the last run receives
    std::string installed = version;
    testing::ToolRun run = {};
  } rows[] = {
      {.name = "killed at half, then resumed", .version = "3.0.0", .variables = https, .kill = true, .received = 0.55},
      {.name = "killed at half, then the archive changed on the server",
       .version = "3.1.0",
       .variables = https,
       .kill = true,
       .between = [&](testing::ToolRun&) { MakeArchive("3.1.0", large("3.1.0b")); },
       .installed = "3.1.0b"},
      // The half that an earlier run left: Python's server has no ranges and sends it whole.
      {.name = "a server without ranges",
       .version = "3.2.0",
       .between =
           [&](testing::ToolRun& run) {
             const std::string half = testing::ReadFile(Files() + "/Velmaris_3.2.0.dmg.zip");
             fs::create_directories(OwnFolder(run));
             testing::WriteFile(OwnFolder(run) + "/Velmaris_3.2.0.dmg.zip", half.substr(0, half.size() / 2));
             testing::WriteFile(OwnFolder(run) + "/Velmaris_3.2.0.dmg.zip.resume",
                                "url http://127.0.0.1:" + std::to_string(mPythonPort) +
                                    "/downloads/files/Velmaris_3.2.0.dmg.zip\nvalidator \"x\"\nlength " +
                                    std::to_string(half.size()) + "\nbytes " + std::to_string(half.size() / 2) +
                                    "\nend\n");
           }},
      {.name = "a drip, a stall and a drop in one run",
       .version = "2.0.0",
       .variables = {{"VELMARIS_UPDATE_HOST", "127.0.0.1:" + std::to_string(drip.Port())}}},
  };
  for (Row& row : rows) {
    testing::MakeApplication(row.run.At(kApplication), "1");
    if (!row.kill) row.between(row.run);
    Start(row.run, row.version, 0, kApplication, "", row.variables);
  }
  // Killed once the record that it keeps holds half of the archive, and started again.
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        for (Row& row : rows) {
          const std::string record = OwnFolder(row.run) + "/Velmaris_" + row.version + ".dmg.zip.resume";
          if (!row.kill ||
              QString::fromStdString(testing::ReadFile(record)).section("bytes ", 1).section('\n', 0, 0).toLongLong() <
                  800000) {
            continue;
          }
          row.run.Kill();
          row.kill = false;
          row.between(row.run);
          Start(row.run, row.version, 0, kApplication, "", row.variables);
        }
        return std::ranges::none_of(rows, [](const Row& row) { return row.kill; });
      },
      30000));
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string errors = row.run.Finish();
    EXPECT_EQ(errors.find("Errors encountered"), std::string::npos) << errors;
    EXPECT_EQ(testing::InstalledVersion(row.run.At(kApplication)), row.installed);
    ExpectNothingLeft(row.run);
    // What the last run received of the archive, as its log tells: "...dmg.zip: 206 Partial Content, N bytes in".
    const QString steps =
        QString::fromStdString(testing::ReadFile(row.run.At("/home/.local/state/Velmaris/VelmarisMAJ.log")));
    const double received = steps.section(".dmg.zip: 20", -1).section(", ", 1, 1).section(' ', 0, 0).toDouble();
    EXPECT_LE(received,
              row.received * static_cast<double>(fs::file_size(Files() + "/Velmaris_" + row.version + ".dmg.zip")));
  }
  const std::vector<std::string> requests = drip.Received();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_NE(requests[1].find("Range: bytes=" + std::to_string(stalled) + "-\r\nIf-Range: \"e1\""), std::string::npos);
  EXPECT_NE(requests[2].find("Range: bytes=" + std::to_string(dropped) + "-"), std::string::npos);
}

// Another application of the same user, updated to the same version at the
// same time, goes its own way to the end.
TEST_F(UpdateJobEndToEnd, TwoInstancesAtOnceInstallOnce) {
  MakeRelease("2.0.0", 500);
  testing::ToolRun first;
  testing::ToolRun second(first.Folder());
  testing::ToolRun other(first.Folder());
  const std::string beta = "/Applications/Velmaris Beta.app";
  testing::MakeApplication(first.At(kApplication), "1", 500);
  testing::MakeApplication(first.At(beta), "1", 500);
  fs::create_directories(first.At("/home/Downloads"));
  Start(first, "2.0.0");
  Start(second, "2.0.0");
  Start(other, "2.0.0", 0, beta);
  const std::string errors = first.Finish() + second.Finish() + other.Finish();
  EXPECT_NE(errors.find("another VelmarisMAJ is at work on"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Errors encountered"), std::string::npos) << errors;
  for (const std::string& application : {kApplication, beta}) {
    EXPECT_EQ(testing::InstalledVersion(first.At(application)), "2.0.0") << application;
  }
  EXPECT_TRUE(fs::is_empty(first.At("/home/Downloads")));
}

// A disk too small, found during the copy, or before unpacking from the
// size that the zip declares: the old application stays and is opened again.
TEST_F(UpdateJobEndToEnd, AFullDiskKeepsTheApplication) {
  MakeRelease("2.0.0", 200);
  MakeArchive("3.1.0", [](const std::string& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "3.1.0");
    testing::WriteFile(stage + "/zeros", std::string(size_t{4} << 20, '\0'));
  });
  MakeArchive("3.3.0", [](const std::string& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "3.3.0");
    Shell sh;
    sh.Execute("head -c 1500000 /dev/urandom > '" + stage + "/large.bin'");
  });
  struct Row {
    const char* name;
    std::string version;
    std::string folder;  // a tmpfs of that size
    const char* size;
    std::string reason;
    std::string dialog = kInstallFailed;
    testing::ToolRun run = {};
  } rows[] = {
      // Room for one application of 200 files of a page each, not for two.
      {"the copy", "2.0.0", "/Applications", "size=1200k", "the copy of the new application failed"},
      {"the disk image", "3.1.0", "/home/Downloads", "size=1m", "the disk image needs 4"},
      // The archive and its disk image, told as the answer's length comes.
      {"the download", "3.3.0", "/home/Downloads", "size=2m",
       "not enough free space in ~/Downloads: 4 MB needed, 2 MB free", kDownloadFailed},
  };
  for (Row& row : rows) {
    fs::create_directories(row.run.At(row.folder));
    if (mount("tmpfs", row.run.At(row.folder).c_str(), "tmpfs", 0, row.size) != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here (needs root): " << std::strerror(errno);
    }
    testing::MakeApplication(row.run.At(kApplication), "1", 200);
    Start(row.run, row.version);
  }
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string errors = row.run.Finish();
    EXPECT_NE(errors.find(row.reason), std::string::npos) << errors;
    EXPECT_NE(errors.find(row.dialog + " Velmaris application has not been updated."), std::string::npos) << errors;
    // Before the download, within a second of its start.
    const QString log =
        QString::fromStdString(testing::ReadFile(row.run.At("/home/.local/state/Velmaris/VelmarisMAJ.log")));
    const auto time = [&log](const char* step) {
      return QDateTime::fromString(log.section(step, 0, 0).section('\n', -1).left(25), Qt::ISODate);
    };
    if (row.dialog == kDownloadFailed) {
      EXPECT_LE(time(" download: GET").secsTo(time(" failure: ")), 1);
    }
    EXPECT_EQ(testing::InstalledVersion(row.run.At(kApplication)), "1");
    ExpectNothingLeft(row.run);
    EXPECT_EQ(row.run.Opened(true), "opened 1\n");
    umount2(row.run.At(row.folder).c_str(), MNT_DETACH);  // the re-opened application may still run from it
  }
}

}  // namespace
}  // namespace velmaris
