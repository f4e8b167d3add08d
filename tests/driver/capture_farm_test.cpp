// Runs scripts/capture-farm.sh on the whole show at a small size and a low
// frame rate: local jobs, two "hosts" over ssh to an sshd of the test's own
// on 127.0.0.1, an interrupted run resumed, failing and killed workers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "headless_run.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// 2 fps: 291 frames, frame k at 500 k ms; the last at 145000 ms.
const std::string kSettings = " --size 160x120 --fps 2 --seed 3";
// At 2 fps frame k shows 500 k ms, so frames 0 to 290 cover the show up to 145000 ms: 291 frames,
// the count every whole-show check expects.
constexpr int kFrames = 291;

// A port of 127.0.0.1 nobody listens on just now; empty when none is found.
std::string FreePort() {
  // Binding to port 0 (sin_port stays zero from the value-initialised address) lets the kernel
  // pick an unused port, which getsockname then reads back.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Short-circuiting skips bind and getsockname when socket failed, and any failing step yields ""
  // so callers can report that no port was found.
  bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  if (fd >= 0) close(fd);
  return ok ? std::to_string(ntohs(address.sin_port)) : "";
}

class CaptureFarm : public testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp ends the test before its body runs, so a machine without these tools
    // fails at once rather than partway through a capture.
    ASSERT_EQ(RunCommand("command -v parallel ffmpeg ffprobe >/dev/null").status, 0)
        << "needs GNU parallel and ffmpeg (scripts/install-deps.sh test)";
    // The test's name makes the folder unique to each test, so leftovers kept after a failure
    // never mix with another test's files.
    folder_ = MakeRunFolder(std::string("kestrel_farm_") +
                                testing::UnitTest::GetInstance()->current_test_info()->name(),
                            KESTREL_DATA);
  }
  void TearDown() override {
    // The daemons' pid files live in folder_, so they must be stopped before remove_all deletes
    // the folder; after a failure the folder is kept for inspection.
    StopSshd();
    StopSlurm();
    if (!HasFailure()) fs::remove_all(folder_);
  }

  // Runs `command` in the folder with no display; stderr goes to err.txt.
  CommandOutcome Shell(const std::string& command) {
    // env applies its assignments left to right, so a command that starts with its own KESTREL=...
    // overrides the binary set here, as the worker tests do. Each call overwrites err.txt.
    return RunCommand("cd '" + folder_.string() +
                      "' && env -u DISPLAY -u WAYLAND_DISPLAY KESTREL=" KESTREL_BINARY " " +
                      command + " 2>err.txt");
  }
  // Holds only the standard error of the latest Shell or Farm call, since each one truncates
  // err.txt.
  std::string Err() { return Read("err.txt"); }
  std::string Read(const std::string& name) { return ReadFile(folder_ / name); }
  CommandOutcome Farm(const std::string& args) {
    return Shell(std::string(CAPTURE_FARM) + " " + args);
  }
  // Frame hashes with their timestamps, or the timestamps alone.
  std::string Frames(const std::string& file, bool hashes = true) {
    // framemd5 writes one line per frame with its timestamps and hash, and grep drops the header
    // lines, so comparing two results compares every frame. RunCommand is used directly so err.txt
    // is left alone.
    return RunCommand("cd '" + folder_.string() + "' && ffmpeg -v error -i " + file +
                      " -map 0:v -f framemd5 - | grep -v '^#'" + (hashes ? "" : " | cut -d, -f1-4"))
        .out;
  }
  std::string Probe(const std::string& file, const std::string& entries) {
    return RunCommand("cd '" + folder_.string() + "' && ffprobe -v error " + entries +
                      " -of csv=p=0 " + file)
        .out;
  }
  int CountedFrames(const std::string& file) {
    // -count_frames decodes the stream, so nb_read_frames is the number of frames actually
    // present; atoi gives 0 when ffprobe prints nothing.
    return std::atoi(Probe(file,
                           "-count_frames -select_streams v:0 -show_entries "
                           "stream=nb_read_frames")
                         .c_str());
  }
  // The lossless file's frames, and its sound: 145.4 s of 44100 Hz samples.
  void ExpectTheWholeShow(const std::string& file) {
    EXPECT_EQ(CountedFrames(file), kFrames);
    // 145400 ms at 44100 Hz is 145400 * 441 / 10 = 6412140 mono samples, 12824280 bytes as s16le,
    // the size wc -c must report.
    EXPECT_EQ(RunCommand("cd '" + folder_.string() + "' && ffmpeg -v error -i " + file +
                         " -map 0:a -f s16le -ac 1 - | wc -c")
                  .out,
              std::to_string(145400 * 441 / 10 * 2) + "\n");
    // The OUT.farm work folder of segments must be gone after a successful join.
    EXPECT_FALSE(fs::exists(folder_ / (file + ".farm")));
  }

  // An sshd on a free port of 127.0.0.1 with keys made here; "farm-a" and
  // "farm-b" reach it through ssh_config. False with the reason when it cannot run.
  bool StartSshd(std::string* why) {
    if (access("/usr/sbin/sshd", X_OK) != 0) {
      *why = "no /usr/sbin/sshd (openssh-server)";
      return false;
    }
    // mkdir's result is ignored, so a folder that already exists is fine.
    if (geteuid() == 0) mkdir("/run/sshd", 0755);  // sshd's empty privilege-separation folder
    fs::path ssh = folder_ / "ssh";
    fs::create_directories(ssh);
    std::string dir = ssh.string();
    std::string port = FreePort();
    // The keys have no passphrase, and the user key's public half becomes the only authorised key.
    if (port.empty() ||
        RunCommand("cd '" + dir +
                   "' && ssh-keygen -q -t ed25519 -N '' -f host_key && "
                   "ssh-keygen -q -t ed25519 -N '' -f user_key && cp user_key.pub authorized_keys")
                .status != 0) {
      *why = "no free port or ssh-keygen failed";
      return false;
    }
    // StrictModes no lets sshd accept keys kept in the test folder; prohibit-password still allows
    // key logins when the tests run as root.
    std::ofstream(ssh / "sshd_config")
        << "ListenAddress 127.0.0.1\nPort " << port << "\nHostKey " << dir << "/host_key\nPidFile "
        << dir << "/sshd.pid\nAuthorizedKeysFile " << dir
        << "/authorized_keys\nStrictModes no\nPasswordAuthentication no\n"
           "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\nUsePAM no\n";
    // Both aliases lead to the same sshd, so the two hosts are this machine; BatchMode makes ssh
    // fail instead of prompting, and its own known_hosts file keeps the user's file untouched.
    std::ofstream(ssh / "ssh_config")
        << "Host farm-a farm-b\n  HostName 127.0.0.1\n  Port " << port << "\n  IdentityFile " << dir
        << "/user_key\n  IdentitiesOnly yes\n  UserKnownHostsFile " << dir
        << "/known_hosts\n  StrictHostKeyChecking no\n  BatchMode yes\n  LogLevel ERROR\n";
    // A zero status means sshd read its config and went into the background, not that it accepts
    // logins yet; the loop below checks that.
    if (RunCommand("/usr/sbin/sshd -f '" + dir + "/sshd_config' -E '" + dir + "/sshd.log'")
            .status != 0) {
      *why = "sshd did not start: " + Read("ssh/sshd.log");
      return false;
    }
    // Set before the login check, so TearDown stops this sshd even when the key is refused.
    sshdStarted_ = true;
    // Up to 50 tries 100 ms apart, about 5 s, for sshd to accept the key.
    for (int i = 0; i < 50; ++i) {
      if (RunCommand("ssh -F '" + dir + "/ssh_config' farm-a true").status == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *why = "sshd does not let the test's key in: " + Read("ssh/sshd.log");
    return false;
  }
  // A one-node Slurm of the test's own (its config, state and ports) beside
  // munge's daemon, started here unless one answers. False with the reason
  // when it cannot run.
  bool StartSlurm(std::string* why) {
    for (const char* program :
         {"/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/sbin/munged", "/usr/bin/sbatch"}) {
      if (access(program, X_OK) != 0) {
        *why = std::string("no ") + program + " (slurm-wlm and munge are not installed)";
        return false;
      }
    }
    // The config below makes root the Slurm user of both daemons.
    if (geteuid() != 0) {
      *why = "the daemons run as root here";
      return false;
    }
    // A credential made by munge and read back by unmunge shows a munged already answers; only
    // otherwise is one started, and only then is mungeStarted_ set so TearDown never stops a
    // daemon the test did not start.
    if (RunCommand("{ munge -n | unmunge; } >/dev/null 2>&1").status != 0) {
      if (RunCommand("mkdir -p /run/munge && chown munge: /run/munge && "
                     "runuser -u munge -- /usr/sbin/munged")
              .status != 0) {
        *why = "munged did not start";
        return false;
      }
      mungeStarted_ = true;
    }
    fs::path dir = folder_ / "slurm";
    fs::create_directories(dir / "state");
    fs::create_directories(dir / "spool");
    std::string host = RunCommand("hostname").out;
    // Drops the newline hostname prints; the name must match NodeName and SlurmctldHost below.
    host.pop_back();
    std::string d = dir.string();
    // Every state, spool, pid and log path lies in the test folder, the two daemon ports come from
    // separate FreePort calls, and the node offers as many CPUs as are online.
    std::ofstream(dir / "slurm.conf")
        << "ClusterName=kestreltest\nSlurmctldHost=" << host
        << "(127.0.0.1)\nSlurmUser=root\nSlurmdUser=root\nAuthType=auth/munge\n"
           "StateSaveLocation="
        << d << "/state\nSlurmdSpoolDir=" << d << "/spool\nSlurmctldPidFile=" << d
        << "/slurmctld.pid\nSlurmdPidFile=" << d << "/slurmd.pid\nSlurmctldLogFile=" << d
        << "/slurmctld.log\nSlurmdLogFile=" << d << "/slurmd.log\nSlurmctldPort=" << FreePort()
        << "\nSlurmdPort=" << FreePort()
        << "\nProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
           "JobAcctGatherType=jobacct_gather/none\nMpiDefault=none\nReturnToService=2\n"
           "SelectType=select/cons_tres\nSelectTypeParameters=CR_Core\nNodeName="
        << host << " NodeAddr=127.0.0.1 CPUs=" << sysconf(_SC_NPROCESSORS_ONLN)
        << " State=UNKNOWN\nPartitionName=main Nodes=" << host
        << " Default=YES MaxTime=INFINITE State=UP\n";
    slurmConf_ = d + "/slurm.conf";
    // Set before the daemons start, so a half-started pair is still stopped in TearDown.
    slurmStarted_ = true;
    if (RunCommand("/usr/sbin/slurmctld -f " + slurmConf_ + " && /usr/sbin/slurmd -f " + slurmConf_)
            .status != 0) {
      *why = "slurmctld or slurmd did not start: " + Read("slurm/slurmctld.log");
      return false;
    }
    // Up to 100 polls 100 ms apart, about 10 s, until sinfo reports the one node idle.
    for (int i = 0; i < 100; ++i) {
      if (RunCommand("SLURM_CONF=" + slurmConf_ + " sinfo -h -o %t").out == "idle\n") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *why = "the node did not come up: " + Read("slurm/slurmd.log");
    return false;
  }
  void StopSlurm() {
    if (slurmStarted_) {
      // slurmd is stopped before slurmctld; a pid file that cannot be read gives atoi 0, which
      // StopDaemon ignores.
      for (const char* pid : {"slurm/slurmd.pid", "slurm/slurmctld.pid"}) StopDaemon(Read(pid));
      slurmStarted_ = false;
    }
    if (mungeStarted_) StopDaemon(RunCommand("cat /run/munge/munged.pid").out);
    mungeStarted_ = false;
  }
  // SIGTERM, then up to 5 s for it to end (a zombie has ended).
  static void StopDaemon(const std::string& pidText) {
    // An empty or unparsable pid gives 0 and returns at once, as does kill failing on a process
    // that has already gone.
    int pid = std::atoi(pidText.c_str());
    if (pid <= 0 || kill(pid, SIGTERM) != 0) return;
    for (int i = 0; i < 50; ++i) {
      // The first three fields of /proc/PID/stat are the pid, the name in parentheses and the
      // state letter; a failed read means the process has gone.
      std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
      std::string pidField, name, state;
      if (!(status >> pidField >> name >> state) || state == "Z") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void StopSshd() {
    if (sshdStarted_) StopDaemon(Read("ssh/sshd.pid"));
    sshdStarted_ = false;
  }

  fs::path folder_;
  bool sshdStarted_ = false;
  bool slurmStarted_ = false, mungeStarted_ = false;
  std::string slurmConf_;
};

TEST_F(CaptureFarm, LosslessLocalJobsJoinToTheOneProcessCapture) {
  CommandOutcome one = Shell(KESTREL_BINARY " --capture one.mkv --lossless" + kSettings);
  ASSERT_EQ(one.status, 0) << Err();
  // 291 frames in segments of 40 make 8 segments, seven of 40 and a last of 11, run 3 at a time.
  CommandOutcome farm = Farm("farm.mkv --lossless --jobs 3 --segment-frames 40" + kSettings);
  ASSERT_EQ(farm.status, 0) << Err();
  std::string err = Err();
  EXPECT_NE(err.find("capture-farm: 291 frames (160x120 at 2 fps, seed 3) in 8 segments of up "
                     "to 40; 0 finished before; 8 to render on this machine, 3 at a time\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("capture-farm: 8/8 segments, 291/291 frames, "), std::string::npos) << err;
  EXPECT_NE(err.find("capture-farm: wrote farm.mkv: 291 frames, 160x120 at 2 fps, 145.400 s"),
            std::string::npos)
      << err;
  std::string frames = Frames("one.mkv");
  EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), kFrames);
  // EXPECT_TRUE on == reports only a mismatch, without printing both 291-line frame lists.
  EXPECT_TRUE(Frames("farm.mkv") == frames);
  EXPECT_EQ(Probe("farm.mkv", "-show_entries stream=codec_name"), "ffv1\nflac\n");
  ExpectTheWholeShow("farm.mkv");
  // Each file's decoded audio becomes one md5 line; uniq merges identical adjacent lines, so one
  // line left means both soundtracks are the same.
  EXPECT_EQ(RunCommand("cd '" + folder_.string() +
                       "' && for f in one farm; do ffmpeg -v error -i $f.mkv -map 0:a -f md5 -; "
                       "done | uniq | wc -l")
                .out,
            "1\n");
}

TEST_F(CaptureFarm, LosslessOverSshToTwoHostsJoinsToTheOneProcessCapture) {
  std::string why;
  // GTEST_SKIP ends the body, but TearDown still stops an sshd that started and then refused the
  // key.
  if (!StartSshd(&why)) GTEST_SKIP() << "sshd cannot run here: " << why;
  CommandOutcome one = Shell(KESTREL_BINARY " --capture one.mkv --lossless" + kSettings);
  ASSERT_EQ(one.status, 0) << Err();
  // parallel reaches the hosts with the ssh command in PARALLEL_SSH, and
  // takes the sanitizers' settings along (PARALLEL holds default options).
  CommandOutcome farm = Shell(
      "PARALLEL='--env ASAN_OPTIONS --env LSAN_OPTIONS --env "
      "UBSAN_OPTIONS' PARALLEL_SSH=\"ssh -F '" +
      (folder_ / "ssh/ssh_config").string() + "'\" " + CAPTURE_FARM +
      " farm.mkv --lossless --hosts farm-a,farm-b --jobs 1 "
      "--segment-frames 60" +
      kSettings);
  ASSERT_EQ(farm.status, 0) << Err();
  // 60 frames per segment gives 5 segments (four of 60, a last of 51), shared between the two
  // aliases.
  EXPECT_NE(Err().find("5 to render on farm-a,farm-b, 1 per host at a time"), std::string::npos)
      << Err();
  EXPECT_TRUE(Frames("farm.mkv") == Frames("one.mkv"));
  ExpectTheWholeShow("farm.mkv");
}

// The README's recipe: a job array of one task per segment, then the farm
// with the same settings joins what the tasks left.
TEST_F(CaptureFarm, SlurmArrayTasksJoinToTheOneProcessCapture) {
  std::string why;
  if (!StartSlurm(&why)) GTEST_SKIP() << "Slurm cannot run here: " << why;
  CommandOutcome one = Shell(KESTREL_BINARY " --capture one.mkv --lossless" + kSettings);
  ASSERT_EQ(one.status, 0) << Err();
  std::string out = (folder_ / "farm.mkv").string();
  // squeue, asked often, sees the end sooner than sbatch --wait.
  CommandOutcome job =
      RunCommand("cd '" KESTREL_TREE "' && export SLURM_CONF=" + slurmConf_ +
                 " && job=$(KESTREL=" KESTREL_BINARY " sbatch --parsable --array=0-4 --output='" +
                 (folder_ / "task-%a.log").string() + "' scripts/capture-slurm.sh '" + out +
                 "' 160x120 2 3 60 --lossless) && i=0 && while [ -n \"$(squeue -h -j $job)\" ] && "
                 "[ $i -lt 1200 ]; do sleep 0.2; i=$((i+1)); done");
  ASSERT_EQ(job.status, 0) << job.out;
  CommandOutcome farm = Farm("farm.mkv --lossless --segment-frames 60" + kSettings);
  ASSERT_EQ(farm.status, 0) << Err();
  // The farm must find all 5 segments the tasks wrote and render none itself.
  EXPECT_NE(Err().find("5 finished before; 0 to render"), std::string::npos) << Err();
  EXPECT_TRUE(Frames("farm.mkv") == Frames("one.mkv"));
  ExpectTheWholeShow("farm.mkv");
}

// Frame k of a 3 fps capture shows round(k * 1000 / 3) ms: every segment
// boundary falls between two rounded timestamps.
TEST_F(CaptureFarm, AnInterruptedRunResumesWithTheMissingSegmentsOnly) {
  // At 3 fps the show holds 437 frames (frame 436 at 145333 ms), so 60 frames per segment give 8
  // segments, the last of 17.
  const std::string args = "farm.mp4 --size 160x120 --fps 3 --jobs 1 --segment-frames 60";
  // The first run, stopped while its second segment is being drawn.
  CommandOutcome first = RunCommand(
      "cd '" + folder_.string() + "' && { env -u DISPLAY KESTREL=" KESTREL_BINARY " " +
      CAPTURE_FARM + " " + args +
      " 2>first.txt & pid=$!; i=0; "
      "while [ ! -e farm.mp4.farm/seg_000060.mkv.part ] && [ $i -lt 600 ]; do sleep 0.1; "
      "i=$((i+1)); done; kill -TERM $pid; wait $pid; echo $?; }");
  std::string firstErr = Read("first.txt");
  EXPECT_EQ(first.out, "1\n") << firstErr;
  EXPECT_NE(firstErr.find("capture-farm: interrupted: the finished segments stay in "),
            std::string::npos)
      << firstErr;
  EXPECT_FALSE(fs::exists(folder_ / "farm.mp4"));
  fs::path kept = folder_ / "farm.mp4.farm/seg_000000.mkv";
  ASSERT_TRUE(fs::exists(kept)) << firstErr;
  // The first segment's write time is kept to show that the resumed run does not redraw it.
  auto keptTime = fs::last_write_time(kept);

  // Again without --seed: the seed picked by the first run stays.
  CommandOutcome again = Farm(args);
  ASSERT_EQ(again.status, 0) << Err();
  EXPECT_NE(Err().find("in 8 segments of up to 60; 1 finished before; 7 to render"),
            std::string::npos)
      << Err();
  // Compares 18 characters starting at ", seed " in both runs' summary lines, so the seed the
  // first run chose must reappear.
  EXPECT_EQ(firstErr.substr(firstErr.find(", seed "), 18), Err().substr(Err().find(", seed "), 18));
  EXPECT_EQ(fs::exists(kept) ? fs::last_write_time(kept) : keptTime, keptTime);
  std::string expected;
  for (int k = 0; k < 437; ++k) {
    // (2000 k + 3) / 6 is k * 1000 / 3 rounded to the nearest integer: k = 1 gives 333, k = 2
    // gives 667.
    int ms = (k * 2000 + 3) / 6;
    char line[32];
    std::snprintf(line, sizeof line, "%d.%03d000\n", ms / 1000, ms % 1000);
    expected += line;
  }
  // Packets are listed in file order, so sort -n puts them in display order before the comparison.
  EXPECT_EQ(RunCommand("cd '" + folder_.string() +
                       "' && ffprobe -v error -select_streams v -show_entries packet=pts_time -of "
                       "csv=p=0 farm.mp4 | sort -n")
                .out,
            expected);
  EXPECT_EQ(CountedFrames("farm.mp4"), 437);
  EXPECT_EQ(Probe("farm.mp4", "-select_streams a -show_entries stream=codec_name,duration"),
            "aac,145.400000\n");
  // The segments' colour tags survive the join.
  EXPECT_EQ(Probe("farm.mp4",
                  "-select_streams v -show_entries "
                  "stream=color_range,color_space,color_transfer,color_primaries"),
            "tv,smpte170m,smpte170m,smpte170m\n");
  EXPECT_FALSE(fs::exists(folder_ / "farm.mp4.farm"));
}

// A stand-in for kestrel in front of the real one: the segment from frame 60
// fails as a full disk would, or kills itself on its first attempt.
void WriteWorker(const fs::path& path, const std::string& onSegment) {
  // Every run appends a line to attempts beside the script, runs onSegment only when the arguments
  // name frames 60-120, then execs the real binary with the same arguments.
  std::ofstream(path) << "#!/bin/sh\necho x >> \"$(dirname \"$0\")/attempts\"\n"
                         "case \"$*\" in *'--frames 60-120'*) "
                      << onSegment << " ;; esac\nexec " KESTREL_BINARY " \"$@\"\n";
  // owner_all includes the owner's execute bit, so the farm can run the script.
  fs::permissions(path, fs::perms::owner_all);
}

TEST_F(CaptureFarm, AFailingSegmentIsRetriedOnceThenNamedWithItsHostAndReason) {
  // The worker prints a progress line and then the reason; the farm's report must quote the final
  // kestrel line.
  WriteWorker(folder_ / "failing",
              "echo 'kestrel: 3/60 frames, show time 62.0 s' >&2; echo 'kestrel: x.mkv: ffmpeg "
              "failed: No space left on device' >&2; exit 1");
  // At 1 fps the show has 146 frames, split into 3 segments: 0 to 59, 60 to 119 and 120 to 145.
  CommandOutcome farm = Shell("KESTREL=./failing " + std::string(CAPTURE_FARM) +
                              " out.mkv --size 160x120 --fps 1 --segment-frames 60");
  // A failed segment ends the farm with status 1, while usage errors below give 2.
  EXPECT_EQ(farm.status, 1) << Err();
  std::string host = RunCommand("hostname").out;
  host.pop_back();
  EXPECT_NE(Err().find("capture-farm: segment seg_000060.mkv (frames 60 to 119) failed twice, "
                       "last on " +
                       host + ": kestrel: x.mkv: ffmpeg failed: No space left on device\n"),
            std::string::npos)
      << Err();
  EXPECT_FALSE(fs::exists(folder_ / "out.mkv"));
  // Three segments, the failing one twice.
  EXPECT_EQ(Read("attempts"), "x\nx\nx\nx\n");

  // A worker killed mid-segment is retried, and the run completes.
  fs::remove_all(folder_ / "out.mkv.farm");
  fs::remove(folder_ / "attempts");
  // The .once marker makes only the first run kill itself; $$ is the script's own shell, since
  // exec has not yet happened.
  WriteWorker(folder_ / "killed", "[ -e \"$0.once\" ] || { touch \"$0.once\"; kill -KILL $$; }");
  farm = Shell("KESTREL=./killed " + std::string(CAPTURE_FARM) +
               " out.mkv --size 160x120 --fps 1 --segment-frames 60 --jobs 1");
  EXPECT_EQ(farm.status, 0) << Err();
  // All 146 frames must be present after the retried segment.
  EXPECT_EQ(CountedFrames("out.mkv"), 146);
}

TEST_F(CaptureFarm, UsageErrors) {
  // Bad input includes a missing output name, an odd width, a zero frame rate, a seed of 2^32 and
  // upload settings combined with other sizes, rates or segment lengths.
  const std::vector<std::string> bad = {
      "",
      "out.avi --size 160x120 --fps 5",
      "out.mp4 --size 160x120 --fps 5 --lossless",
      "out.mkv --size 161x120 --fps 5",
      "out.mkv --size 160 --fps 5",
      "out.mkv --size 160x120 --fps 0",
      "out.mkv --size 160x120 --fps 5 --seed 4294967296",
      "out.mkv --size 160x120 --fps 5 --jobs 0",
      "out.mkv --size 160x120 --fps 5 --hosts 'a b'",
      "out.mkv --size 160x120 --fps 5 --pad 16",
      "out.mkv --size 160x120 --fps 5 --segment-frames 0",
      "out.mkv --size 160x120 --fps 5 --frobnicate",
      "out.mkv --upload 1080",
      "out.mp4 --upload 720",
      "out.mp4 --upload 1080 --size 160x120",
      "out.mp4 --upload 1080 --fps 30",
      "out.mp4 --upload 1080 --segment-frames 100",
  };
  for (const std::string& args : bad) {
    CommandOutcome run = Farm(args);
    // Every usage error must end with status 2, before anything is rendered.
    EXPECT_EQ(run.status, 2) << args << ": " << Err();
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the script's prefix.
    EXPECT_EQ(Err().rfind("capture-farm: ", 0), 0u) << args << ": " << Err();
    // A rejected command must not create either work folder.
    EXPECT_FALSE(fs::exists(folder_ / "out.mkv.farm") || fs::exists(folder_ / "out.mp4.farm"))
        << args;
  }
}

}  // namespace
