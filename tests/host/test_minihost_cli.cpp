// minihost from outside, as scripts use it: what it reports of each plug-in, its
// errors (naming the file, non-zero exit), and the host scene file through save and load.
#include "host_fixture.h"

// Runs minihost as a command line and judges it by exit status, printed text and the files it
// leaves. The tests write small inputs with spill() under path(), build the command through host()
// and hand it to run(). Deformed points are read back with v_lines() and held against SampleTake,
// the reference take the tests share. Printed text is matched by substring, so additional output
// does not fail a test.
class MinihostCli : public HostTest {
protected:
    // Joins the arguments as plain text and quotes nothing, so callers put the separating spaces
    // in themselves.
    std::string host(const std::string& args) { return std::string(MINIHOST) + " " + args; }
};

// Index 1 is one past the single class each plug-in offers, so the last line of each case checks
// that an index out of range is answered with (none).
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
        // Each search starts at the beginning of the output, so the order of the lines is not
        // checked.
        for (const std::string& line : c.lines)
            EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    }
}

// The cases tell three failures apart: 2 for an input or plug-in that cannot be used, 64 for a bad
// command line, 1 for an export that cannot be written.
TEST_F(MinihostCli, ErrorsNameTheFileAndExitNonZero) {
    spill(path("not-a-library.so"), "text\n");
    // The vertex has two numbers and stands on the first line, which is why the expected message
    // carries ":1:".
    spill(path("bad.obj"), "v 1 2\n");
    spill(path("not.host"), "something else\n");
    const std::string take = SampleTake::get().scene;
    // Ends with the --object option, so a case completes the command by appending the object file.
    // The --fps case appends a good object, leaving the rate as the only thing wrong.
    const std::string modify = "modify --plugin " + std::string(PARLIMOD_SO) + " --scene " + take + " --model " +
                               kHead + " --poses " + kPoses + " --frames 1:2 --out " + path("f") + " --object ";
    // The missing.* files and the directory nowhere must not be created by this test. The @1,1,1
    // node gives a scale but no rotation or translation, and the message answers with the full
    // form.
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
         path("nowhere/x.obj") + ": the export could not be written"},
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
    // Each row replaces one of the three files and repeats its path in missing. The replaced
    // file's shown name is empty. Without scene or model the status is File not found, but a set
    // without poses still reads OK.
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
        // The object is kHead in every case, so there is a mesh to pass through even when the
        // model file is the missing one.
        const std::string files = " --plugin " + std::string(PARLIMOD_SO) + " --object " + kHead + " --scene " +
                                  c.scene + " --model " + c.model + " --poses " + c.poses;
        // The cases share output names, so a file left by the previous case could pass the
        // comparison below if modify wrote nothing.
        fs::remove(path("f.0015.obj"));
        // Frame 15 is the last of the range, so it is the one the panel text shows and the one
        // compared.
        const CommandRun modify = run(host("modify" + files + " --frames 14:15 --out " + path("f")));
        EXPECT_EQ(modify.status, 2) << modify.output;
        EXPECT_NE(modify.output.find(c.missing + ": no such file"), std::string::npos) << modify.output;
        EXPECT_NE(modify.output.find(c.names), std::string::npos) << modify.output;
        EXPECT_NE(modify.output.find(c.status), std::string::npos) << modify.output;
        EXPECT_EQ(max_difference(v_lines(path("f.0015.obj")), neutral), 0.0);

        // Removed for the same reason: the load below must read the scene saved by this case.
        fs::remove(path("s.host"));
        const CommandRun save = run(host("save " + path("s.host") + files));
        EXPECT_EQ(save.status, 2) << save.output;
        EXPECT_NE(save.output.find(c.missing + ": no such file"), std::string::npos) << save.output;
        const CommandRun load =
            run(host("load " + path("s.host") + " --plugin " + PARLIMOD_SO + " --frames 15:15 --out " + path("l")));
        // The file is still missing, yet the load succeeds: no file is chosen on this command
        // line, and the object keeps its neutral shape.
        EXPECT_EQ(load.status, 0) << load.output;
        EXPECT_EQ(max_difference(v_lines(path("l.0015.obj")), neutral), 0.0);
    }
}

TEST_F(MinihostCli, ModifySaveAndLoadFromTheCommandLine) {
    SampleTake& take = SampleTake::get();
    const std::string files = " --plugin " + std::string(PARLIMOD_SO) + " --object " + kHead + " --scene " +
                              take.scene + " --model " + kHead + " --poses " + kPoses;
    const CommandRun modify = run(host("modify" + files + " --offset 5 --frames 18:19 --out " + path("m")));
    // Stops here on failure, since the checks below read the files this run writes.
    ASSERT_EQ(modify.status, 0) << modify.output;
    EXPECT_NE(modify.output.find("  scene file: short.scene\n  object file: head.obj\n  pose file: head.0001.obj\n"
                                 "  status: Read is OK | 8741 vertices | Frame: 19.0 | Offset: 5"),
              std::string::npos)
        << modify.output;
    // The core's status texts and notes have nowhere to go inside the plug-in.
    for (const char* note : {"loading ", "Loading ", "start=", "totalverts"})
        EXPECT_EQ(modify.output.find(note), std::string::npos) << note << "\n" << modify.output;
    // With offset 5, host frame 18 shows scene time 13, and frames count from 1, so it matches
    // take frame 14; host frame 19 matches 15 likewise. The tolerance covers rounding to six
    // decimals.
    EXPECT_LT(max_difference(v_lines(path("m.0018.obj")), take.frame(14)), 2e-6);
    EXPECT_LT(max_difference(v_lines(path("m.0019.obj")), take.frame(15)), 2e-6);

    // An object that is not a mesh raises the assertion report, but the run still exits 0.
    const CommandRun cloud = run(host("modify" + files + " --point-cloud --frames 1:1 --out " + path("c")));
    EXPECT_EQ(cloud.status, 0) << cloud.output;
    EXPECT_NE(cloud.output.find("assertion report: "), std::string::npos) << cloud.output;

    ASSERT_EQ(run(host("save " + path("a.host") + files + " --offset 5")).status, 0);
    const CommandRun load = run(host("load " + path("a.host") + " --plugin " + PARLIMOD_SO + " --frames 19:19 --out " +
                                     path("l") + " --resave " + path("b.host")));
    ASSERT_EQ(load.status, 0) << load.output;
    // Saving again right after a load must give the same bytes, so nothing is lost or altered on
    // the way through.
    EXPECT_EQ(slurp(path("b.host")), slurp(path("a.host")));
    // The load names no files and no offset, so reaching take frame 15 from host frame 19 shows
    // that both came out of a.host.
    EXPECT_LT(max_difference(v_lines(path("l.0019.obj")), take.frame(15)), 2e-6);
}

TEST_F(MinihostCli, ExportNodesCarryTheirTransform) {
    // One vertex on each axis, so every output vertex shows what the transform does to that axis.
    spill(path("tri.obj"), "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    // The order of the steps shows in the numbers: (1, 0, 0) is scaled to (2, 0, 0), turned to (0,
    // 2, 0) and moved to (10, 7, 0). Turning before scaling would end at (10, 6, 0). The plain
    // node comes first and takes vertices 1 to 3, so the turned face is 4 5 6.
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
