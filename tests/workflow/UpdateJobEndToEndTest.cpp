// The update job end to end: the real binary, headless, in sandboxes of its
// own, against Python's http.server and, for the faults that need them, our
// scripted loopback server, nginx and tinyproxy. Each test is a table of
// runs, which go side by side since they wait for real; a row says what
// stands before, what interrupts the run, and what it must leave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <span>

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
const std::vector<std::string> kInstalled = {"Download Velmaris_2.0.0.dmg.zip in progress...", "100%",
                                             "Update installation in progress..."};

// The tool's own folder in the Downloads of that run.
std::string OwnFolder(const testing::ToolRun& run) { return testing::OwnFolder(run.At("/home"), run.At(kApplication)); }

std::string Log(const testing::ToolRun& run) {
  return testing::ReadFile(run.At("/home/.local/state/Velmaris/VelmarisMAJ.log"));
}

// One run of the update job, and what it must leave.
struct Row {
  const char* name;
  std::string version = "2.0.0";
  std::map<std::string, std::string> variables = {};  // over Python's server, a stall window of 3 s and no key
  std::string application = kApplication;             // under the sandbox, installed as version 1
  std::string repapp = application;
  std::function<void(testing::ToolRun&)> before = [](testing::ToolRun& tool) {
    fs::create_directories(tool.At("/home/Downloads"));
  };
  // Once `when` holds, the signal goes to the run; SIGKILL kills it and every
  // process it started, then `between` runs and the update starts again.
  int signal = 0;
  std::function<bool(const testing::ToolRun&)> when = {};
  std::function<void(testing::ToolRun&)> between = [](testing::ToolRun&) {};
  std::vector<std::string> messages = {kInstallFailed};  // on stderr, in order
  std::vector<std::string> log = {};                     // in the update log, in order
  std::string installed = "1";                           // the version afterwards
  std::string opened = "opened " + installed + "\n";     // what the re-opened application wrote
  std::set<std::string> users = {};                      // the user's files in Downloads, which stay
  std::function<void(const testing::ToolRun&, const std::string& errors)> after = {};
  testing::ToolRun run = {};
};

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
  // Over the server at that loopback port, with that stall window.
  static std::map<std::string, std::string> From(uint16_t port, const std::string& stall = "3") {
    return {{"VELMARIS_UPDATE_HOST", "127.0.0.1:" + std::to_string(port)}, {"VELMARIS_STALL_SECONDS", stall}};
  }
  // A key pair of minisign's in the site's folder; its public key.
  std::string MakeKey(const std::string& name) {
    Shell sh;
    sh.Execute("cd '" + Files() + "/..' && minisign -G -W -p " + name + ".pub -s " + name + ".key >/dev/null");
    EXPECT_EQ(sh.ErrorCode(), 0) << "minisign is missing: scripts/setup installs it";
    return QString::fromStdString(testing::ReadFile(Files() + "/../" + name + ".pub")).split('\n').at(1).toStdString();
  }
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
  // Changes the file's byte at that offset, whatever it was.
  static void Tamper(const std::string& path, size_t at) {
    std::string bytes = testing::ReadFile(path);
    bytes.at(at) = static_cast<char>(~bytes.at(at));
    testing::WriteFile(path, bytes);
  }
  void Start(testing::ToolRun& run, const std::string& version, const std::string& repapp,
             std::map<std::string, std::string> variables) {
    variables.merge(From(mPythonPort));
    variables.try_emplace("VELMARIS_UPDATE_PUBLIC_KEY", "");
    run.Start({"--REPAPP:" + run.At(repapp), "--MAJ:" + version}, variables);
  }
  // Starts every row, interrupts each when its moment comes, and checks
  // what each run left.
  void RunRows(std::span<Row> rows) {
    for (Row& row : rows) {
      testing::MakeApplication(row.run.At(row.application), "1");
      row.before(row.run);
      Start(row.run, row.version, row.repapp, row.variables);
    }
    ASSERT_TRUE(testing::WaitUntil(
        [&] {
          for (Row& row : rows) {
            if (row.signal == 0 || !row.when(row.run)) continue;
            if (row.signal != SIGKILL) {
              row.run.Signal(row.signal);
            } else {
              row.run.Kill();
              row.between(row.run);
              Start(row.run, row.version, row.repapp, row.variables);
            }
            row.signal = 0;
          }
          return std::ranges::none_of(rows, [](const Row& row) { return row.signal != 0; });
        },
        60000))
        << "a moment never came: " << std::ranges::find_if(rows, [](const Row& row) { return row.signal != 0; })->name
        << "\n"
        << std::ranges::find_if(rows, [](const Row& row) { return row.signal != 0; })->run.Finish();
    for (Row& row : rows) {
      SCOPED_TRACE(row.name);
      testing::ToolRun& run = row.run;
      const std::string errors = run.Finish(), log = Log(run);
      for (const auto& [expected, in] : {std::pair{&row.messages, &errors}, std::pair{&row.log, &log}}) {
        size_t from = 0;
        for (const std::string& line : *expected) {
          from = in->find(line, from);
          EXPECT_NE(from, std::string::npos) << line << " not in\n" << *in;
        }
      }
      const bool failed =
          std::ranges::any_of(row.messages, [](const std::string& m) { return m.starts_with("Errors"); });
      EXPECT_EQ(errors.find("Errors encountered") != std::string::npos, failed) << errors;
      EXPECT_EQ(errors.find("fresh"), std::string::npos) << errors;
      if (row.variables["VELMARIS_UPDATE_PUBLIC_KEY"] != "") {
        EXPECT_EQ(errors.find("not authenticated"), std::string::npos) << errors;
      }
      EXPECT_EQ(testing::InstalledVersion(run.At(row.application)), row.installed);
      ExpectNothingLeft(run, row.application, row.users);
      EXPECT_FALSE(fs::exists(run.At("/home/smuggled")));
      EXPECT_EQ(run.Opened(!row.opened.empty()), row.opened);
      if (row.after) row.after(run, errors);
    }
  }
  // Nothing left of the update but the application, whose files only the
  // user may write: no copy beside it, nothing in Downloads but the user's
  // own files as they were, no lock in the shared temporary folder.
  static void ExpectNothingLeft(const testing::ToolRun& run, const std::string& application,
                                const std::set<std::string>& users) {
    for (const auto& entry : fs::directory_iterator(fs::path(run.At(application)).parent_path())) {
      EXPECT_EQ(entry.path().filename(), fs::path(application).filename()) << "left beside the application";
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(run.At("/home/Downloads"), error)) {
      EXPECT_TRUE(users.contains(entry.path().filename())) << entry.path() << " left in Downloads";
    }
    if (!users.empty()) {
      EXPECT_EQ(testing::ReadFile(run.At("/home/Downloads/notes.txt")), "mine");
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

  // nginx serving the site over TLS, plainly and with a redirect to TLS, with that configuration added to its TLS
  // site; the variables of an update from it.
  std::unique_ptr<testing::Peer> Nginx(const std::string& conf) {
    fs::create_directories(mPeers.filePath("nginx/tls.d").toStdString());
    testing::WriteFile(mPeers.filePath("nginx/tls.d/test.conf").toStdString(), conf);
    return std::make_unique<testing::Peer>(
        VELMARIS_SOURCE_DIR "/tests/support/serve-nginx",
        QStringList{mPeers.filePath("nginx"), mWeb.path(), mTLS.c_str(), mPlain.c_str(), mRedirect.c_str()});
  }
  std::map<std::string, std::string> Https() const {
    return {{"VELMARIS_UPDATE_HOST", "https://127.0.0.1:" + mTLS},
            {"SSL_CERT_FILE", mPeers.filePath("nginx/ca.pem").toStdString()}};
  }

  QTemporaryDir mWeb, mPeers;
  const std::string mTLS = std::to_string(testing::TestServer::RefusingPort()),
                    mPlain = std::to_string(testing::TestServer::RefusingPort()),
                    mRedirect = std::to_string(testing::TestServer::RefusingPort());
  QProcess mPython;
  uint16_t mPythonPort = 0;
};

TEST_F(UpdateJobEndToEnd, EveryRoadEndsAsDescribedAndNothingSmuggledRuns) {
  // With the first key pair's public key, only an archive that it signed under its own name installs.
  const std::string key = MakeKey("a");
  MakeKey("b");
  MakeRelease("2.0.0", 0, "a.key");
  MakeRelease("2.1.0", 0, "a.key");
  Shell sh;
  Tamper(Files() + "/Velmaris_2.1.0.dmg.zip", 5000);
  MakeRelease("2.2.0");
  MakeRelease("2.3.0", 0, "b.key");
  for (const std::string extension : {"", ".minisig"}) {
    fs::copy_file(Files() + "/Velmaris_2.0.0.dmg.zip" + extension, Files() + "/Velmaris_2.4.0.dmg.zip" + extension);
  }
  MakeRelease("2.6.0", 1000);
  testing::WriteFile(Files() + "/Velmaris_3.0.0.dmg.zip", std::string(20000, 'x'));
  // Disk images whose Velmaris.app is missing, a file, an empty folder, or a
  // link to the home folder or to the root; Contents/MacOS a link.
  MakeArchive("4.0.0", [](auto& stage) { testing::MakeApplication(stage + "/Other.app", "4.0.0"); });
  MakeArchive("5.0.0", [](auto& stage) { testing::WriteFile(stage + "/Velmaris.app", "5.0.0"); });
  MakeArchive("6.0.0", [](auto& stage) { fs::create_directories(stage + "/Velmaris.app"); });
  MakeArchive("7.0.0", [](auto& stage) {
    fs::create_directory_symlink(QDir::homePath().toStdString(), stage + "/Velmaris.app");
  });
  MakeArchive("8.0.0", [](auto& stage) { fs::create_directory_symlink("/", stage + "/Velmaris.app"); });
  MakeArchive("9.0.0", [](auto& stage) {
    fs::create_directories(stage + "/Velmaris.app/Contents");
    fs::create_directory_symlink("/bin", stage + "/Velmaris.app/Contents/MacOS");
  });
  // Another application's bundle; a program run with its owner's rights and
  // files anyone may write; a fifo, which no bundle holds.
  MakeArchive("10.0.0",
              [](auto& stage) { testing::MakeApplication(stage + "/Velmaris.app", "10.0.0", 0, "com.example.Other"); });
  MakeArchive("11.0.0", [](auto& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "11.0.0");
    fs::permissions(stage + "/Velmaris.app/Contents/MacOS/Velmaris", fs::perms(04777));
    fs::permissions(stage + "/Velmaris.app/Contents/Resources", fs::perms(02777));
  });
  MakeArchive("12.0.0", [](auto& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "12.0.0");
    mkfifo((stage + "/Velmaris.app/Contents/fifo").c_str(), 0644);
  });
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
  const std::map<std::string, std::string> signedBy = {{"VELMARIS_UPDATE_PUBLIC_KEY", key}};
  // The user's own files in Downloads, which stay as they are; and what an
  // update that was cut off left: a copy beside the application, a volume
  // still attached, a half-unpacked one, a disk image, an archive.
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
  Row rows[] = {
      {.name = "success without a key",
       .messages = {kInstalled[0], kInstalled[1], "the archive is not authenticated", kInstalled[2]},
       .log = {"update job: ", "to 2.0.0", "/downloads/files/Velmaris_2.0.0.dmg.zip: 200 OK, ", " bytes in ",
               "signature: no update key", "command: unzip", "(exit status 0)", "command: ditto",
               "installation: the new application stands at ", "command: open", "end of the run"},
       .installed = "2.0.0"},
      // Past 1 MiB the log moves aside; a log that can't be written changes nothing.
      {.name = "a log of 1 MiB",
       .before =
           [](testing::ToolRun& run) {
             fs::create_directories(run.At("/home/.local/state/Velmaris"));
             testing::WriteFile(run.At("/home/.local/state/Velmaris/VelmarisMAJ.log"), std::string(1 << 20, '.'));
           },
       .messages = kInstalled,
       .log = {"started: ", "end of the run"},
       .installed = "2.0.0",
       .after =
           [](const testing::ToolRun& run, const std::string&) {
             EXPECT_EQ(testing::ReadFile(run.At("/home/.local/state/Velmaris/VelmarisMAJ.log.1")),
                       std::string(1 << 20, '.'));
           }},
      {.name = "no log can be written",
       .before =
           [](testing::ToolRun& run) {
             fs::create_directories(run.At("/home/.local/state"));
             testing::WriteFile(run.At("/home/.local/state/Velmaris"), "");
           },
       .messages = kInstalled,
       .installed = "2.0.0"},
      {.name = "signed", .variables = signedBy, .messages = kInstalled, .installed = "2.0.0"},
      {.name = "signed, then changed",
       .version = "2.1.0",
       .variables = signedBy,
       .messages = {"100%", kDownloadFailed, "the signature does not verify"}},
      {.name = "not signed",
       .version = "2.2.0",
       .variables = signedBy,
       .messages = {kDownloadFailed, "the signature's download failed: http://127.0.0.1:", ".minisig: 404"}},
      {.name = "signed with another key",
       .version = "2.3.0",
       .variables = signedBy,
       .messages = {kDownloadFailed, "the key id does not match the key"}},
      {.name = "an older signed archive under the new name",
       .version = "2.4.0",
       .variables = signedBy,
       .messages = {kDownloadFailed, "the trusted comment names another file"}},
      {.name = "a 404 page",
       .version = "9.9.9",
       .messages = {kDownloadFailed, "Velmaris_9.9.9.dmg.zip: 404 File not found", "Update log: "},
       .log = {"started: ", "update job: ", "Velmaris.app, version 1, to 9.9.9", "download: GET http://127.0.0.1:",
               "/downloads/files/Velmaris_9.9.9.dmg.zip: 404 File not found", "failure: the download failed: http://",
               "dialog: Errors encountered in downloading", "command: open", "(exit status 0)", "end of the run"}},
      // Not one percentage of the error page shows.
      {.name = "a 404 page over 10000 bytes",
       .variables = From(notFound.Port()),
       .messages = {kDownloadFailed, ": 404 Not Found"},
       .after = [](const testing::ToolRun&,
                   const std::string& errors) { EXPECT_EQ(errors.find('%'), std::string::npos); }},
      {.name = "a refused connection",
       .variables = From(testing::TestServer::RefusingPort()),
       .messages = {kDownloadFailed, "connection refused by 127.0.0.1:"}},
      {.name = "an archive cut short",
       .variables = From(cutShort.Port()),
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
       .variables = From(stalled.Port(), "1"),
       .messages = {"Connection lost, resuming... (5/5)", kDownloadFailed, "given up after 5 resumes"}},
      // Headless, the amount shows as the percentage does, the last one too.
      {.name = "no length, then a stall",
       .variables = From(noLength.Port(), "1"),
       .messages = {kInstalled[0], "VelmarisMAJ: 270 KB\n", kDownloadFailed}},
      // Would a 404 page of this name be downloaded, its removal would run the command.
      {.name = "a smuggling version", .version = "2.0.0;cd;touch${IFS}smuggled;", .messages = {kDownloadFailed}},
      {.name = "a smuggling path",
       .application = "/Velmaris.app\";touch \"$HOME/smuggled",
       .messages = {"The launch of VelmarisMAJ must be initiated by Velmaris!"},
       .opened = ""},
      {.name = "a path ending in /", .repapp = kApplication + "/", .messages = kInstalled, .installed = "2.0.0"},
      {.name = "no Downloads folder", .before = [](testing::ToolRun&) {}, .messages = kInstalled, .installed = "2.0.0"},
      {.name = "what an interrupted update left, beside the user's files",
       .before = leftovers,
       .messages = kInstalled,
       .installed = "2.0.0",
       .users = users},
      {.name = "an archive with more than the disk image",
       .version = "2.5.0",
       .before = usersFiles,
       .messages = {kInstalled[2]},
       .installed = "2.5.0",
       .users = users},
      {.name = "the old application set aside by an interrupted update",
       .before =
           [](testing::ToolRun& run) {
             fs::rename(run.At(kApplication), run.At("/Applications/.Velmaris.app.outgoing"));
           },
       .messages = kInstalled,
       .installed = "2.0.0"},
      {.name = "the disk image a link", .version = "13.0.0"},
      {.name = "the disk image a folder", .version = "14.0.0"},
      {.name = "another application's bundle",
       .version = "10.0.0",
       .messages = {kInstallFailed, "is not app.velmaris.Velmaris"}},
      {.name = "setuid and writable for all", .version = "11.0.0", .messages = {kInstalled[2]}, .installed = "11.0.0"},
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
       .variables = {{"HOME", "home"}},
       .messages = {kDownloadFailed, "HOME is not set to an absolute path"}},
      {.name = "the lock's folder a link elsewhere",
       .before =
           [](testing::ToolRun& run) {
             fs::create_directories(run.At("/elsewhere"));
             fs::create_directories(run.At("/home/.cache"));
             fs::create_directory_symlink(run.At("/elsewhere"), run.At("/home/.cache/VelmarisMAJ"));
           },
       .messages = kInstalled,
       .installed = "2.0.0"},
      {.name = "SIGTERM during the download",
       .variables = From(stalled.Port(), "30"),
       .signal = SIGTERM,
       .when = [](const testing::ToolRun& run) { return fs::exists(OwnFolder(run) + "/Velmaris_2.0.0.dmg.zip"); },
       .messages = {kInstalled[0]}},
      {.name = "SIGHUP during the installation",
       .version = "2.6.0",
       .signal = SIGHUP,
       .when = [](const testing::ToolRun& run) { return fs::exists(run.At("/Applications/.Velmaris.app.incoming")); },
       .messages = {kInstalled[2]},
       .installed = "2.6.0"},
  };
  RunRows(rows);
}

// Killed at any moment, and every process it started with it, the tool
// leaves a whole application, old or new, and the next run installs the new
// one and leaves nothing behind.
TEST_F(UpdateJobEndToEnd, KilledAtAnyMomentTheApplicationStaysWholeAndTheRetryInstalls) {
  MakeRelease("2.0.0", 1000);
  const auto killed = [](const char* name, std::function<bool(const testing::ToolRun&)> when,
                         const std::string& standing) {
    return Row{
        .name = name,
        .before = [](testing::ToolRun& run) { testing::MakeApplication(run.At(kApplication), "1", 1000); },
        .signal = SIGKILL,
        .when = std::move(when),
        .between =
            [standing](testing::ToolRun& run) { EXPECT_EQ(testing::InstalledVersion(run.At(kApplication)), standing); },
        .messages = {kInstalled[2]},
        .installed = "2.0.0"};
  };
  Row rows[] = {
      // The stand-in of hdiutil unpacks the image beside its mount point.
      killed(
          "during the attach",
          [](const testing::ToolRun& run) {
            std::error_code error;
            return std::ranges::any_of(fs::directory_iterator(OwnFolder(run), error), [](const auto& entry) {
              return entry.path().filename().string().starts_with(".Velmaris_2.0.0.");
            });
          },
          "1"),
      killed(
          "during the copy",
          [](const testing::ToolRun& run) { return fs::exists(run.At("/Applications/.Velmaris.app.incoming")); }, "1"),
      // The second's wait that follows the copy.
      killed(
          "between the copy and the swap",
          [](const testing::ToolRun& run) {
            return std::ranges::any_of(run.Family(), [](const auto& process) { return process.second == "sleep"; }) &&
                   testing::ReadFile(run.At(kApplication + "/Contents/version.txt")) == "1";
          },
          "1"),
      killed(
          "after the swap",
          [](const testing::ToolRun& run) {
            return testing::ReadFile(run.At(kApplication + "/Contents/version.txt")) == "2.0.0";
          },
          "2.0.0"),
  };
  RunRows(rows);
}

// An archive is never fetched twice: a run killed half-way leaves what the
// next run goes on with (unless the server's file changed, or it has no
// ranges), and in one run a connection that drips, stalls or drops goes on
// where it stopped.
TEST_F(UpdateJobEndToEnd, ADownloadIsNeverMadeTwice) {
  const std::unique_ptr<testing::Peer> nginx = Nginx("limit_rate 300k;\n");
  if (!nginx->Listens("127.0.0.1", std::stoi(mTLS))) GTEST_SKIP() << nginx->Why();
  // Releases of a megabyte and a half, whose application says which content it came from.
  const auto large = [](const std::string& content) {
    return [content](auto& stage) {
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
  const auto partial = [&](size_t first, size_t end) {
    return testing::TestServer::Send("HTTP/1.0 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) +
                                     "-" + std::to_string(size - 1) + "/" + std::to_string(size) +
                                     "\r\nContent-Length: " + std::to_string(size - first) + "\r\n\r\n" +
                                     archive.substr(first, end - first));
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
  // Killed once the record that it keeps holds half of the archive, and started again.
  const auto half = [](const std::string& version) {
    return [version](const testing::ToolRun& run) {
      const QString record =
          QString::fromStdString(testing::ReadFile(OwnFolder(run) + "/Velmaris_" + version + ".dmg.zip.resume"));
      return record.section("bytes ", 1).section('\n', 0, 0).toLongLong() > 800000;
    };
  };
  // At most that share of the archive in what the last run received, as its log tells.
  const auto received = [&](const std::string& version, double share) {
    return [&, version, share](const testing::ToolRun& run, const std::string&) {
      const QString log = QString::fromStdString(Log(run));
      const double bytes = log.section(".dmg.zip: 20", -1).section(", ", 1, 1).section(' ', 0, 0).toDouble();
      EXPECT_LE(bytes, share * static_cast<double>(fs::file_size(Files() + "/Velmaris_" + version + ".dmg.zip")));
    };
  };
  Row rows[] = {
      {.name = "killed at half, then resumed",
       .version = "3.0.0",
       .variables = Https(),
       .signal = SIGKILL,
       .when = half("3.0.0"),
       .messages = {"Update installation in progress..."},
       .installed = "3.0.0",
       .after = received("3.0.0", 0.55)},
      {.name = "killed at half, then the archive changed on the server",
       .version = "3.1.0",
       .variables = Https(),
       .signal = SIGKILL,
       .when = half("3.1.0"),
       .between = [&](testing::ToolRun&) { MakeArchive("3.1.0", large("3.1.0b")); },
       .messages = {"Update installation in progress..."},
       .installed = "3.1.0b",
       .after = received("3.1.0", 1.0)},
      // The half that an earlier run left: Python's server has no ranges and sends it whole.
      {.name = "a server without ranges",
       .version = "3.2.0",
       .before =
           [&](testing::ToolRun& run) {
             const std::string whole = testing::ReadFile(Files() + "/Velmaris_3.2.0.dmg.zip");
             fs::create_directories(OwnFolder(run));
             testing::WriteFile(OwnFolder(run) + "/Velmaris_3.2.0.dmg.zip", whole.substr(0, whole.size() / 2));
             testing::WriteFile(OwnFolder(run) + "/Velmaris_3.2.0.dmg.zip.resume",
                                "url http://127.0.0.1:" + std::to_string(mPythonPort) +
                                    "/downloads/files/Velmaris_3.2.0.dmg.zip\nvalidator \"x\"\nlength " +
                                    std::to_string(whole.size()) + "\nbytes " + std::to_string(whole.size() / 2) +
                                    "\nend\n");
           },
       .messages = {"Update installation in progress..."},
       .installed = "3.2.0"},
      {.name = "a drip, a stall and a drop in one run",
       .variables = From(drip.Port()),
       .messages = {"Connection lost, resuming... (2/5)", "Update installation in progress..."},
       .installed = "2.0.0"},
  };
  RunRows(rows);
  const std::vector<std::string> requests = drip.Received();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_NE(requests[1].find("Range: bytes=" + std::to_string(stalled) + "-\r\nIf-Range: \"e1\""), std::string::npos);
  EXPECT_NE(requests[2].find("Range: bytes=" + std::to_string(dropped) + "-"), std::string::npos);
}

// The hosts that publishers use: nginx over TLS, its certificate from a test
// authority that SSL_CERT_FILE names, and its 301 from http to https;
// tinyproxy asking for credentials. Each failure takes the download's road
// with its reason on stderr.
TEST_F(UpdateJobEndToEnd, HTTPSRedirectsAndProxies) {
  const std::string proxy = std::to_string(testing::TestServer::RefusingPort());
  const std::unique_ptr<testing::Peer> nginx = Nginx(
      "location ~ _loop { absolute_redirect off; return 302 $uri; }\nlocation ~ _down { return 301 "
      "http://127.0.0.1:" +
      mPlain + "/downloads/files/Velmaris_2.0.0.dmg.zip; }\n");
  testing::Peer tinyproxy(VELMARIS_SOURCE_DIR "/tests/support/serve-tinyproxy",
                          {mPeers.filePath("tinyproxy"), proxy.c_str(), "user", "secret"});
  for (auto [peer, port] : {std::pair{nginx.get(), mTLS}, {&tinyproxy, proxy}}) {
    if (!peer->Listens("127.0.0.1", std::stoi(port))) GTEST_SKIP() << peer->Why();
  }
  const std::string key = MakeKey("a"), https = "https://127.0.0.1:" + mTLS;
  MakeRelease("2.0.0", 0, "a.key");
  const std::map<std::string, std::string> trusted = Https();
  const auto with = [&trusted](std::map<std::string, std::string> more) {
    more.insert(trusted.begin(), trusted.end());
    return more;
  };
  // A row that installs, or fails for that reason.
  const auto row = [](const char* name, std::map<std::string, std::string> variables, const std::string& reason = "",
                      const std::string& version = "2.0.0") {
    return Row{.name = name,
               .version = version,
               .variables = std::move(variables),
               .messages = {reason.empty() ? kInstalled[2] : kDownloadFailed, reason},
               .installed = reason.empty() ? "2.0.0" : "1"};
  };
  Row rows[] = {
      row("https", trusted),
      row("http redirected to https, the signature too",
          with({{"VELMARIS_UPDATE_HOST", "127.0.0.1:" + mRedirect}, {"VELMARIS_UPDATE_PUBLIC_KEY", key}})),
      row("an untrusted authority", {{"VELMARIS_UPDATE_HOST", https}}, "certificate is not trusted"),
      row("an untrusted authority, another bundle named",
          {{"VELMARIS_UPDATE_HOST", https}, {"SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt"}},
          "certificate is not trusted"),
      row("a wrong host name", with({{"VELMARIS_UPDATE_HOST", "https://localhost:" + mTLS}}), "host name mismatch"),
      row("https redirected to http", trusted, "redirect from https to http refused", "down"),
      row("a redirect loop", trusted, "redirect loop", "loop"),
      row("https through the proxy", with({{"https_proxy", "user:secret@127.0.0.1:" + proxy}})),
      row("https through the proxy, a wrong password", with({{"HTTPS_PROXY", "http://user:x@127.0.0.1:" + proxy}}),
          "refused the credentials ("),
      row("http through the proxy", {{"http_proxy", "http://user:secret@127.0.0.1:" + proxy}}),
      row("http through the proxy, no credentials", {{"http_proxy", "127.0.0.1:" + proxy}},
          "asks for credentials (407)"),
      row("no_proxy", {{"http_proxy", "127.0.0.1:1"}, {"no_proxy", "example.com, 127.0.0.1"}}),
  };
  RunRows(rows);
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
  const std::string key = MakeKey("a");
  // Version 11 changes a 16 MiB program in three places and three files,
  // removes one, adds one and changes a mode; the framework's links stay.
  testing::MakeApplication(old, "10");
  Shell sh;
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
  using Hostile = std::function<void(DeltaManifest&, std::vector<std::string>&, const std::string& escape)>;
  struct Delta {
    std::string from;  // the version of the installed application, its own
    Hostile hostile = nullptr;
  };
  const std::vector<Delta> deltas = {
      {"10"},
      {"10m"},
      {"10t"},
      {"9"},
      {"10a", [&](auto& manifest, auto&, auto&) { carried(manifest)->path = "../../escaped"; }},
      {"10b", [&](auto& manifest, auto&, auto& escape) { carried(manifest)->path = escape; }},
      {"10c",
       [&](auto& manifest, auto&, auto&) {
         carried(manifest)->path = "Contents/out/escaped";
         manifest.entries.insert(carried(manifest).base() - 1,
                                 {.path = "Contents/out", .kind = EntryKind::Link, .target = "../.."});
       }},
      {"10d",
       [&](auto& manifest, auto& frames, auto&) {
         frames.back() = testing::ReadFile(site + "/bomb.zst");
         carried(manifest)->frameSize = frames.back().size();
       }},
      {"10e", [&](auto& manifest, auto&, auto&) { carried(manifest)->mode = 0200; }},
  };
  std::string froms;
  for (const Delta& delta : deltas) {
    if (delta.from == "10") continue;
    sh.Execute("mkdir '" + site + "/" + delta.from + "' && cp -a '" + old + "' '" + site + "/" + delta.from + "'");
    testing::MakeApplication(site + "/" + delta.from + "/Velmaris.app", delta.from);
    if (delta.from != "9") froms += " --from '" + site + "/" + delta.from + "/Velmaris.app'";
  }
  sh.Execute("VELMARIS_DELTA_WRITER='" VELMARIS_BUILD_DIR "/velmaris_delta' '" VELMARIS_SOURCE_DIR
             "/scripts/publish-update' --from '" +
             old + "'" + froms + " '" + fresh + "' 11 '" + site + "' '" + Files() + "/../a.key' >/dev/null");
  ASSERT_EQ(sh.ErrorCode(), 0);
  Tamper(Files() + "/" + DeltaFileName("10t", "11"), 3000);
  // The deltas turned hostile, and signed again; each escapes to its own place.
  for (const Delta& delta : deltas) {
    if (!delta.hostile) continue;
    const std::string path = Files() + "/" + DeltaFileName(delta.from, "11");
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
    delta.hostile(manifest, frames, site + "/escaped-" + delta.from);
    ASSERT_EQ(WriteDeltaFile(path, manifest, frames), "");
    sh.Execute("minisign -S -s '" + Files() + "/../a.key' -m '" + path + "' >/dev/null");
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
  // The installed application is that version's, modified for "10m"; the delta is used, or why not.
  const auto row = [&](const char* name, const std::string& from, const std::string& fallback = "") {
    return Row{.name = name,
               .version = "11",
               .variables = {{"VELMARIS_UPDATE_PUBLIC_KEY", key}},
               .before =
                   [&, from](testing::ToolRun& run) {
                     Shell copy;
                     copy.Execute("rm -r '" + run.At(kApplication) + "' && cp -a '" + site + "/" + from +
                                  "/Velmaris.app' '" + run.At(kApplication) + "'");
                     if (from == "10m") testing::WriteFile(run.At(kApplication + "/Contents/Data/7"), "changed");
                   },
               .messages = {fallback.empty() ? "Update installation in progress..." : fallback},
               .installed = "11",
               .after =
                   [&, fallback](const testing::ToolRun& run, const std::string& errors) {
                     EXPECT_EQ(errors.find("is not used") == std::string::npos, fallback.empty()) << errors;
                     EXPECT_TRUE(tree(run.At(kApplication)) == expected);
                     EXPECT_FALSE(fs::exists(run.At("/escaped")));
                   }};
  };
  Row rows[] = {
      row("the delta", "10"),
      row("a modified application", "10m", "the installed application was modified"),
      row("a tampered delta", "10t", "the signature does not verify"),
      row("no delta from that version", "9", "_to_11.delta: 404"),
      row("a path through ..", "10a", "is not a plain path inside the bundle"),
      row("an absolute path", "10b", "is not a plain path inside the bundle"),
      row("a file written through a link out of the bundle", "10c", "points outside the bundle"),
      row("a patch that expands without end", "10d", "expands past its file's"),
      row("a file closed to its owner", "10e", "is not readable by its owner"),
  };
  RunRows(rows);
  for (const Delta& delta : deltas) EXPECT_FALSE(fs::exists(site + "/escaped-" + delta.from)) << delta.from;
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

// A disk too small, found before the download from the length that the
// server announces, before unpacking from the size that the zip declares, or
// during the copy: the old application stays and is opened again.
TEST_F(UpdateJobEndToEnd, AFullDiskKeepsTheApplication) {
  MakeRelease("2.0.0", 200);
  MakeArchive("3.1.0", [](auto& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "3.1.0");
    testing::WriteFile(stage + "/zeros", std::string(size_t{4} << 20, '\0'));
  });
  MakeArchive("3.3.0", [](auto& stage) {
    testing::MakeApplication(stage + "/Velmaris.app", "3.3.0");
    Shell sh;
    sh.Execute("head -c 1500000 /dev/urandom > '" + stage + "/large.bin'");
  });
  QTemporaryDir probe;
  if (mount("tmpfs", probe.path().toUtf8().constData(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (needs root): " << std::strerror(errno);
  }
  umount2(probe.path().toUtf8().constData(), MNT_DETACH);
  // A tmpfs of that size at that folder, for the run; detached afterwards, as the re-opened application may still run.
  const auto full = [](const char* name, const std::string& version, const std::string& folder, const std::string& size,
                       const std::string& reason, const std::string& dialog) {
    return Row{.name = name,
               .version = version,
               .before =
                   [folder, size](testing::ToolRun& run) {
                     fs::create_directories(run.At(folder));
                     ASSERT_EQ(mount("tmpfs", run.At(folder).c_str(), "tmpfs", 0, ("size=" + size).c_str()), 0);
                     testing::MakeApplication(run.At(kApplication), "1", 200);
                     fs::create_directories(run.At("/home/Downloads"));
                   },
               .messages = {dialog + " Velmaris application has not been updated.", reason},
               .after =
                   [folder, dialog](const testing::ToolRun& run, const std::string&) {
                     const QString log = QString::fromStdString(Log(run));
                     const auto time = [&log](const char* step) {
                       return QDateTime::fromString(log.section(step, 0, 0).section('\n', -1).left(25), Qt::ISODate);
                     };
                     if (dialog == kDownloadFailed) {
                       EXPECT_LE(time(" download: GET").secsTo(time(" failure: ")), 1);
                     }
                     umount2(run.At(folder).c_str(), MNT_DETACH);
                   }};
  };
  Row rows[] = {
      full("the download", "3.3.0", "/home/Downloads", "2m",
           "not enough free space in ~/Downloads: 4 MB needed, 2 MB free", kDownloadFailed),
      full("the disk image", "3.1.0", "/home/Downloads", "1m", "the disk image needs 4", kInstallFailed),
      // Room for one application of 200 files of a page each, not for two.
      full("the copy", "2.0.0", "/Applications", "1200k", "the copy of the new application failed", kInstallFailed),
  };
  RunRows(rows);
}

// Two runs on one application at once: one does the update, the other ends
// at once without touching anything; another application of the same user,
// updated to the same version at the same time, goes its own way to the end.
TEST_F(UpdateJobEndToEnd, TwoInstancesAtOnceInstallOnce) {
  MakeRelease("2.0.0", 500);
  testing::ToolRun first;
  testing::ToolRun second(first.Folder());
  testing::ToolRun other(first.Folder());
  const std::string beta = "/Applications/Velmaris Beta.app";
  testing::MakeApplication(first.At(kApplication), "1", 500);
  testing::MakeApplication(first.At(beta), "1", 500);
  fs::create_directories(first.At("/home/Downloads"));
  Start(first, "2.0.0", kApplication, {});
  Start(second, "2.0.0", kApplication, {});
  Start(other, "2.0.0", beta, {});
  const std::string errors = first.Finish() + second.Finish() + other.Finish();
  EXPECT_NE(errors.find("another VelmarisMAJ is at work on"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Errors encountered"), std::string::npos) << errors;
  for (const std::string& application : {kApplication, beta}) {
    EXPECT_EQ(testing::InstalledVersion(first.At(application)), "2.0.0") << application;
  }
  EXPECT_TRUE(fs::is_empty(first.At("/home/Downloads")));
}

}  // namespace
}  // namespace velmaris
