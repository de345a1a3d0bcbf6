// minihost from outside, as scripts use it: what it reports of each plug-in, its
// errors (naming the file, non-zero exit), and the host scene file through save and load.
#include "tests/minihost/host_fixture.h"

#include <sys/stat.h>

#include "mesh/sanitizer.h"

class MinihostCli : public HostTest {
protected:
    std::string host(const std::string& args) { return std::string(MINIHOST) + " " + args; }
};

TEST_F(MinihostCli, InfoShowsTheEntryPointsAndTheClassIdentity) {
    struct Case {
        const char* plugin;
        std::vector<std::string> lines;
    } cases[] = {
        {PARLIMOD_SO,
         {"LibDescription: (none)", "LibNumberClasses: 1", "LibVersion: 0x07D00500",
          "LibClassDesc(0): class name Parlimod, category (none), super-class 0x0810, class id (0x6B4084A1, "
          "0x4C0AA4BF), public 1, ok to create 1, class parameters 0",
          "  object name \"Parlimod\", channels used 3, changed 2, references 1, sub-animatable \"Parameters\"",
          "LibClassDesc(1): (none)"}},
        {MESHOUT_SO,
         {"LibNumberClasses: 1", "LibVersion: 0x07D00500",
          "super-class 0x0A20, class id (0x912CAAB1, 0x7E174721), public 1",
          "  extensions 1: OBJ; long \"Wavefront .OBJ File\", short \"Wavefront\", version 100",
          "LibClassDesc(1): (none)"}},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(host(std::string("info ") + c.plugin));
        EXPECT_EQ(r.status, 0) << r.output;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    }
}

TEST_F(MinihostCli, ErrorsNameTheFileAndExitNonZero) {
    spill(path("not-a-library.so"), "text\n");
    spill(path("bad.obj"), "v 1 2\n");
    spill(path("not.host"), "something else\n");
    const std::string take = SampleTake::get().scene;
    const std::string modify = "modify --plugin " + std::string(PARLIMOD_SO) + " --scene " + take + " --model " +
                               kHead + " --poses " + kPoses + " --frames 1:2 --out " + path("f") + " --object ";
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"info " + path("missing.so"), 2, path("missing.so") + ": File not found"},
        {"info " + path("not-a-library.so"), 2, path("not-a-library.so") + ": not a loadable library"},
        {modify + path("missing.obj"), 2, path("missing.obj") + ": cannot open"},
        {modify + path("bad.obj"), 2, path("bad.obj") + ":1: a vertex needs three numbers"},
        {modify + kHead + " --fps 0", 64, "--fps"},
        {"export --plugin " + std::string(MESHOUT_SO) + " --out " + path("nowhere/x.obj") + " head=" + kHead, 1,
         path("nowhere/x.obj") + ": the export could not be written (No such file or directory)"},
        {"export --plugin " + std::string(PARLIMOD_SO) + " --out " + path("x.obj") + " head=" + kHead, 2,
         "offers no exporter"},
        {"export --plugin " + std::string(MESHOUT_SO) + " --out " + path("x.obj") + " head=" + kHead + "@1,1,1", 64,
         "@sx,sy,sz/rx,ry,rz/tx,ty,tz"},
        {"load " + path("not.host") + " --plugin " + PARLIMOD_SO, 2, path("not.host") + ": not a host scene file"},
        {"load " + path("missing.host") + " --plugin " + PARLIMOD_SO, 2, path("missing.host")},
        {"frobnicate", 64, "unknown command frobnicate"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(host(c.args));
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
}

// The dialog refuses a chosen file that is not there; the modifier goes on without it, as
// in a host, and minihost exits 2 once the frames or the host scene are written.
TEST_F(MinihostCli, AMissingChosenFileExitsTwoAfterTheWorkIsDone) {
    const std::string take = SampleTake::get().scene;
    const struct Case {
        const char* option;
        std::string scene, model, poses, missing;
        const char* names;   // the panel's three shown names
        const char* status;  // the panel's status line
    } cases[] = {
        {"--scene", path("missing.scene"), kHead, kPoses, path("missing.scene"),
         "  scene file: \n  object file: head.obj\n  pose file: head.0001.obj\n",
         "  status: File not found | 8741 vertices | Frame: 15.0 | Offset: 0\n"},
        {"--model", take, path("missing.obj"), kPoses, path("missing.obj"),
         "  scene file: short.scene\n  object file: \n  pose file: head.0001.obj\n",
         "  status: File not found | 8741 vertices | Frame: 15.0 | Offset: 0\n"},
        // The take plays on the model without poses, which keeps its neutral shape.
        {"--poses", take, kHead, path("missing.0001.obj"), path("missing.0001.obj"),
         "  scene file: short.scene\n  object file: head.obj\n  pose file: \n",
         "  status: Read is OK | 8741 vertices | Frame: 15.0 | Offset: 0\n"},
    };
    const Points& neutral = SampleTake::get().neutral;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string files = " --plugin " + std::string(PARLIMOD_SO) + " --object " + kHead + " --scene " +
                                  c.scene + " --model " + c.model + " --poses " + c.poses;
        fs::remove(path("f.0015.obj"));
        const CommandRun modify = run(host("modify" + files + " --frames 14:15 --out " + path("f")));
        EXPECT_EQ(modify.status, 2) << modify.output;
        EXPECT_NE(modify.output.find(c.missing + ": no such file"), std::string::npos) << modify.output;
        EXPECT_NE(modify.output.find(c.names), std::string::npos) << modify.output;
        EXPECT_NE(modify.output.find(c.status), std::string::npos) << modify.output;
        EXPECT_EQ(max_difference(v_lines(path("f.0015.obj")), neutral), 0.0);

        fs::remove(path("s.host"));
        const CommandRun save = run(host("save " + path("s.host") + files));
        EXPECT_EQ(save.status, 2) << save.output;
        EXPECT_NE(save.output.find(c.missing + ": no such file"), std::string::npos) << save.output;
        const CommandRun load =
            run(host("load " + path("s.host") + " --plugin " + PARLIMOD_SO + " --frames 15:15 --out " + path("l")));
        EXPECT_EQ(load.status, 0) << load.output;
        EXPECT_EQ(max_difference(v_lines(path("l.0015.obj")), neutral), 0.0);
    }
}

TEST_F(MinihostCli, ModifySaveAndLoadFromTheCommandLine) {
    SampleTake& take = SampleTake::get();
    const std::string files = " --plugin " + std::string(PARLIMOD_SO) + " --object " + kHead + " --scene " +
                              take.scene + " --model " + kHead + " --poses " + kPoses;
    const CommandRun modify = run(host("modify" + files + " --offset 5 --frames 18:19 --out " + path("m")));
    ASSERT_EQ(modify.status, 0) << modify.output;
    EXPECT_NE(modify.output.find("  scene file: short.scene\n  object file: head.obj\n  pose file: head.0001.obj\n"
                                 "  status: Read is OK | 8741 vertices | Frame: 19.0 | Offset: 5"),
              std::string::npos)
        << modify.output;
    // The core's status texts and notes have nowhere to go inside the plug-in.
    for (const char* note : {"loading ", "Loading ", "start=", "totalverts"})
        EXPECT_EQ(modify.output.find(note), std::string::npos) << note << "\n" << modify.output;
    EXPECT_LT(max_difference(v_lines(path("m.0018.obj")), take.frame(14)), 2e-6);
    EXPECT_LT(max_difference(v_lines(path("m.0019.obj")), take.frame(15)), 2e-6);

    const CommandRun cloud = run(host("modify" + files + " --point-cloud --frames 1:1 --out " + path("c")));
    EXPECT_EQ(cloud.status, 0) << cloud.output;
    EXPECT_NE(cloud.output.find("assertion report: "), std::string::npos) << cloud.output;

    ASSERT_EQ(run(host("save " + path("a.host") + files + " --offset 5")).status, 0);
    const CommandRun load = run(host("load " + path("a.host") + " --plugin " + PARLIMOD_SO + " --frames 19:19 --out " +
                                     path("l") + " --resave " + path("b.host")));
    ASSERT_EQ(load.status, 0) << load.output;
    EXPECT_EQ(slurp(path("b.host")), slurp(path("a.host")));
    EXPECT_LT(max_difference(v_lines(path("l.0019.obj")), take.frame(15)), 2e-6);
}

TEST_F(MinihostCli, ExportNodesCarryTheirTransform) {
    spill(path("tri.obj"), "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    const CommandRun r = run(host("export --plugin " + std::string(MESHOUT_SO) + " --out " + path("out.obj") +
                                  " plain=" + path("tri.obj") + " turned=" + path("tri.obj") + "@2,1,1/0,0,90/10,5,0"));
    ASSERT_EQ(r.status, 0) << r.output;
    // Scaled by 2 along x, turned a quarter about z (x onto y), moved by (10, 5, 0).
    EXPECT_NE(slurp(path("out.obj"))
                  .find("g  turned\nv  10.000000 7.000000 0.000000\nv  9.000000 5.000000 0.000000\n"
                        "v  10.000000 5.000000 1.000000\n\nf  4 5 6\n"),
              std::string::npos)
        << slurp(path("out.obj"));
}

// Files that lie or are no files: a plug-in cut inside its loadable segments, FIFOs
// and folders where files are named, files larger than the memory the host may take.
// Each is refused at once (no read blocks, nothing dies), named, with exit 2.
TEST_F(MinihostCli, HostileInputFilesAreRefusedWithTheirReason) {
    const std::string cut = path("cut.so");
    spill(cut, slurp(PARLIMOD_SO).substr(0, 60000));
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(path("folder.obj"));
    // Sparse files of 60 MB, beyond the 50 MB of address space the host is given.
    for (const char* name : {"huge.obj", "huge.host"}) {
        std::ofstream(path(name)).close();
        fs::resize_file(path(name), 60000000);
    }
    const std::string take = SampleTake::get().scene;
    const std::string files = " --scene " + take + " --model " + kHead + " --poses " + kPoses;
    const std::string modify = "modify --plugin " + std::string(PARLIMOD_SO) + files + " --frames 1:1 --out " + path("f");
    const std::string limited = "prlimit --as=50000000 " + std::string(MINIHOST) + " ";
    struct Case {
        std::string command;
        std::string message;
    } cases[] = {
        {host("info " + cut), cut + ": not a loadable library (cut short: its segments need "},
        {host("modify --plugin " + cut + " --object " + kHead + files + " --frames 1:1 --out " + path("f")),
         cut + ": not a loadable library (cut short"},
        {host("info " + fifo), fifo + ": is a FIFO, not a regular file"},
        {host(modify + " --object " + fifo), fifo + ": is a FIFO, not a regular file"},
        {host(modify + " --object " + path("folder.obj")), path("folder.obj") + ": is a folder, not a regular file"},
        {host("load " + fifo + " --plugin " + PARLIMOD_SO), fifo + ": is a FIFO, not a regular file"},
        {host("export --plugin " + std::string(MESHOUT_SO) + " --out " + path("x.obj") + " head=" + fifo),
         fifo + ": is a FIFO, not a regular file"},
        // Chosen in the panel: the dialog refuses it, the work goes on without it.
        {host("modify --plugin " + std::string(PARLIMOD_SO) + " --object " + kHead + " --scene " + fifo + " --model " +
              kHead + " --poses " + kPoses + " --frames 1:1 --out " + path("f")),
         fifo + ": is a FIFO, not a regular file; the dialog is cancelled"},
        {limited + "export --plugin " + MESHOUT_SO + " --out " + path("x.obj") + " head=" + path("huge.obj"),
         path("huge.obj") + ": too large to read (60 MB needed)"},
        {limited + "load " + path("huge.host") + " --plugin " + PARLIMOD_SO,
         path("huge.host") + ": too large to read (60 MB needed)"},
    };
    for (const Case& c : cases) {
        // AddressSanitizer's allocator aborts where operator new would throw, and its
        // shadow memory cannot be mapped under an address-space limit: the normal build
        // checks these two.
        if (kAddressSanitizer && c.command.rfind(limited, 0) == 0) {
            std::printf("note: not under AddressSanitizer: %s\n", c.command.c_str());
            continue;
        }
        // A read that blocks is killed after 20 s and fails the case.
        const CommandRun r = run("timeout 20 " + c.command);
        EXPECT_EQ(r.status, 2) << c.command << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.command << "\n" << r.output;
    }
}

// What minihost and meshout write reaches the file a symbolic link leads to (the link
// stays a link); a link planted where a temporary file might go redirects nothing; a
// write stopped by the file-size limit fails with its reason, exit 1, the previous
// file whole and no temporary file left.
TEST_F(MinihostCli, WritesGoThroughLinksAndNeverLeaveAPartialFile) {
    const std::string take = SampleTake::get().scene;
    const std::string files = " --plugin " + std::string(PARLIMOD_SO) + " --object " + kHead + " --scene " + take +
                              " --model " + kHead + " --poses " + kPoses;
    const std::string victim = path("victim"), real = path("real");
    fs::create_directories(real);
    struct Write {
        const char* what;
        std::string command;  // writes OUT
        std::string out;
    } writes[] = {
        {"save", "save " + path("s.host") + files, path("s.host")},
        {"modify", "modify" + files + " --frames 3:3 --out " + path("m"), path("m.0003.obj")},
        {"export", "export --plugin " + std::string(MESHOUT_SO) + " --out " + path("e.obj") + " head=" + kHead,
         path("e.obj")},
    };
    auto leftovers = [&] {
        std::vector<std::string> out;
        for (const fs::path& folder : {dir, fs::path(real)})
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string().find(".partial") != std::string::npos) out.push_back(e.path());
        return out;
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        spill(victim, "victim\n");
        // The fixed temporary names of old, planted as links to the victim.
        fs::create_symlink(victim, w.out + ".partial");
        const std::string target = real + "/" + fs::path(w.out).filename().string();
        spill(target, "previous\n");
        fs::create_symlink("real/" + fs::path(w.out).filename().string(), w.out);
        const CommandRun r = run(host(w.command));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(slurp(victim), "victim\n");
        EXPECT_TRUE(fs::is_symlink(w.out));
        EXPECT_NE(slurp(target), "previous\n");
        EXPECT_GT(fs::file_size(target), 100u);
        const std::string written = slurp(target);

        // The file-size limit: 100 bytes, less than any of these files.
        const CommandRun limited = run("prlimit --fsize=100 " + host(w.command));
        EXPECT_EQ(limited.status, 1) << limited.output;
        EXPECT_NE(limited.output.find("File too large"), std::string::npos) << limited.output;
        EXPECT_EQ(slurp(target), written);
        fs::remove(w.out + ".partial");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
    // Links named without a folder, from the working folder: their targets are taken from there.
    for (const auto& [name, command] : {std::pair<std::string, std::string>{"bare.host", "save bare.host" + files},
                                        {"bare.obj", "export --plugin " + std::string(MESHOUT_SO) + " --out bare.obj head=" + kHead}}) {
        SCOPED_TRACE(name);
        spill(real + "/" + name, "previous\n");
        fs::create_symlink("real/" + name, path(name));
        const CommandRun r = run("cd " + dir.string() + " && " + host(command));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(fs::is_symlink(path(name)));
        EXPECT_GT(fs::file_size(real + "/" + name), 100u);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// A host scene whose stored files have gone: each is named and the exit is 2, after
// the frames are written as a host would show them. A path the modifier's 500-byte
// field cannot hold is refused with its length.
TEST_F(MinihostCli, LoadNamesEveryStoredFileThatNoLongerOpens) {
    SampleTake& take = SampleTake::get();
    const std::string scene = path("take.scene"), model = path("head.obj");
    fs::copy_file(take.scene, scene);
    fs::copy_file(kHead, model);
    const std::string saved = path("s.host");
    ASSERT_EQ(run(host("save " + saved + " --plugin " + PARLIMOD_SO + " --object " + kHead + " --scene " + scene +
                       " --model " + model + " --poses " + kPoses))
                  .status,
              0);
    const std::string load = "load " + saved + " --plugin " + PARLIMOD_SO + " --frames 14:14 --out " + path("l");
    const CommandRun whole = run(host(load));
    EXPECT_EQ(whole.status, 0) << whole.output;
    fs::remove(scene);
    fs::remove(model);
    const CommandRun r = run(host(load));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(scene + ": cannot open (No such file or directory) (the stored scene file)"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(model + ": cannot open (No such file or directory) (the stored model file)"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("stored pose file"), std::string::npos) << r.output;
    EXPECT_EQ(max_difference(v_lines(path("l.0014.obj")), take.neutral), 0.0) << "the host's object, unchanged";
    // A FIFO where the scene was: neither the host nor the modifier blocks on it.
    ASSERT_EQ(mkfifo(scene.c_str(), 0600), 0);
    fs::copy_file(kHead, model);
    const CommandRun fifo = run("timeout 20 " + host(load));
    EXPECT_EQ(fifo.status, 2) << fifo.output;
    EXPECT_NE(fifo.output.find(scene + ": is a FIFO, not a regular file (the stored scene file)"), std::string::npos)
        << fifo.output;
    EXPECT_EQ(fifo.output.find("stored model file"), std::string::npos) << fifo.output;

    // 5 folders of 100 letters and the file: a path of 528 bytes that exists.
    fs::path deep = dir;
    for (int k = 0; k < 5; ++k) deep /= std::string(100, static_cast<char>('a' + k));
    fs::create_directories(deep);
    const std::string longScene = (deep / "take.scene").string();
    fs::copy_file(take.scene, longScene);
    const CommandRun tooLong = run(host("save " + path("t.host") + " --plugin " + PARLIMOD_SO + " --object " + kHead +
                                        " --scene " + longScene + " --model " + kHead + " --poses " + kPoses));
    EXPECT_EQ(tooLong.status, 2) << tooLong.output;
    EXPECT_NE(tooLong.output.find(longScene + ": the path is " + std::to_string(longScene.size()) +
                                  " bytes, too long for the 500-byte field"),
              std::string::npos)
        << tooLong.output;
}
