// kor3d: the 3D910 camera from the command line.
#include <signal.h>

#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/device.h"

using namespace kor3d::cli;

namespace {

// Only sets the shared interrupted flag; the running command, which reads that flag, decides how
// to stop.
void onStopSignal(int) { interrupted = true; }

// SIGINT and SIGTERM share the one handler. sa_flags stays zero, so SA_RESTART is off and a
// blocking system call that the signal interrupts fails with EINTR instead of resuming.
void catchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = &onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

// Parsing and running are kept apart: each subcommand's callback only stores a lambda in action,
// and that lambda runs after parsing has succeeded and the stop signals are caught. Camera errors
// and other failures give status 1, and usage problems give 2.
int main(int argc, char** argv) {
    CLI::App app{"kor3d: the 3D910 time-of-flight camera from the command line.\n"
                 "A CAMERA is HOST[:PORT] (port 12345 when left out). Exit status: 0 success,\n"
                 "1 the camera refused or did not answer, 2 bad usage.",
                 "kor3d"};
    // Exactly one subcommand is needed. None, or two, raise a ParseError, which ends in status 2
    // below.
    app.require_subcommand(1);
    app.set_version_flag("--version", "kor3d 1.1.2");

    // Several subcommands bind the same variables (camera, file, json, names). That works because
    // only one subcommand's options are filled in a run.
    std::string camera, file, mode = "full";
    bool json = false;
    double seconds = 0;
    std::vector<std::string> names;
    RecordOptions record;
    std::function<int()> action;

    auto* scan = app.add_subcommand("scan", "list cameras heard by their UDP announcements");
    // The default is set before the option is bound, so it stays when --seconds is left out.
    // stream has its own streamSeconds because its default is 5.
    seconds = 2;
    scan->add_option("--seconds", seconds, "how long to listen (default 2)");
    scan->add_flag("--json", json, "print JSON");
    // The lambdas capture by reference. main's locals outlive them because action runs before main
    // returns.
    scan->callback([&] { action = [&] { return runScan(seconds, json); }; });

    auto* info = app.add_subcommand("info", "version, serial number, modes, integration time, HDR, intrinsics");
    info->add_option("CAMERA", camera, "HOST[:PORT]")->required();
    info->add_flag("--json", json, "print JSON");
    info->callback([&] { action = [&] { return runInfo(camera, json); }; });

    auto* get = app.add_subcommand("get", "read settings (all readable ones when no NAME is given)");
    bool list = false;
    get->add_flag("--list", list, "list the setting names, their values and access");
    // CAMERA is optional here so that --list can run without one. The camera check then happens
    // inside the action, where a UsageError maps to status 2.
    get->add_option("CAMERA", camera, "HOST[:PORT]");
    get->add_option("NAME", names, "setting names");
    get->add_flag("--json", json, "print JSON");
    get->callback([&] {
        action = [&] {
            if (list) return runGetList(json);
            if (camera.empty()) throw UsageError("get needs a CAMERA (or --list)");
            return runGet(camera, names, json);
        };
    });

    auto* set = app.add_subcommand("set", "write settings: NAME=VALUE ... (all checked before any is sent)");
    set->add_option("CAMERA", camera, "HOST[:PORT]")->required();
    set->add_option("NAME=VALUE", names, "assignments")->required();
    set->callback([&] { action = [&] { return runSet(camera, names); }; });

    auto* stream = app.add_subcommand("stream", "measure continuously and show frames/s, drops and latency");
    stream->add_option("CAMERA", camera, "HOST[:PORT]")->required();
    stream->add_option("--mode", mode, "full, amplitude or simple (default full)");
    double streamSeconds = 5;
    stream->add_option("--seconds", streamSeconds, "how long to measure (default 5)");
    stream->add_flag("--json", json, "print the summary as JSON");
    stream->callback([&] { action = [&] { return runStream(camera, mode, streamSeconds, json); }; });

    auto* rec = app.add_subcommand("record", "record frames to CSV or PLY files as the viewer writes them");
    rec->add_option("CAMERA", record.camera, "HOST[:PORT]")->required();
    rec->add_option("--frames", record.frames, "number of frames (csv 1..10000, ply 1..2000)")->required();
    rec->add_option("--format", record.format, "csv or ply (default csv)");
    rec->add_option("--mode", record.mode, "csv: full, amplitude or simple (default full)");
    rec->add_option("--out", record.out, "folder for the files")->required();
    rec->add_option("--name", record.name, "file name stem (default frame)");
    rec->add_flag("--json", record.json, "print the summary as JSON");
    rec->callback([&] { action = [&] { return runRecord(record); }; });

    auto* config = app.add_subcommand("config", "export or import the camera's settings file (INI, or JSON for .json)");
    // config does nothing by itself: export or import must follow it.
    config->require_subcommand(1);
    auto* exp = config->add_subcommand("export", "read the settings from the camera into FILE");
    exp->add_option("CAMERA", camera, "HOST[:PORT]")->required();
    exp->add_option("FILE", file, "FILE.ini or FILE.json")->required();
    exp->callback([&] { action = [&] { return runConfigExport(camera, file); }; });
    auto* imp = config->add_subcommand("import", "load the settings of FILE into the camera");
    imp->add_option("CAMERA", camera, "HOST[:PORT]")->required();
    imp->add_option("FILE", file, "FILE.ini or FILE.json")->required();
    imp->callback([&] { action = [&] { return runConfigImport(camera, file); }; });

    auto* fw = app.add_subcommand("firmware", "check a firmware package and transfer it to the camera");
    fw->add_option("CAMERA", camera, "HOST[:PORT]")->required();
    fw->add_option("FILE", file, "the package")->required();
    fw->add_flag("--json", json, "print the result as JSON");
    fw->callback([&] { action = [&] { return runFirmware(camera, file, json); }; });

    auto* sim = app.add_subcommand("sim", "run the simulated camera (kor3d sim --help for its flags)");
    // prefix_command hands every argument after sim, unparsed, to remaining(). set_help_flag()
    // with no name removes --help, so runSim receives it as well.
    sim->prefix_command();
    sim->set_help_flag();
    sim->callback([&] { action = [&] { return runSim(sim->remaining()); }; });

    // Help and version requests arrive as exceptions; app.exit prints them and returns CLI11's
    // status for them. Any other parse error is printed the same way but always returns 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    // The handlers are installed only now, so Ctrl-C during parsing keeps its default effect of
    // ending the process.
    catchStopSignals();
    try {
        // action is empty only if no subcommand callback ran, and that counts as bad usage.
        return action ? action() : 2;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "kor3d: %s\n", e.what());
        return 2;
    } catch (const CameraError& e) {
        // The message reports the step that failed and the library's result code with its name,
        // plus the library's own debug line when there is one.
        std::fprintf(stderr, "kor3d: %s failed: result %u (%s)\n", e.what(), unsigned(e.code), resultName(e.code));
        if (!e.debugLine.empty()) std::fprintf(stderr, "kor3d: library: %s\n", e.debugLine.c_str());
        return 1;
    } catch (const std::exception& e) {
        // This handler must stay after the two above, which are matched first; any other exception
        // is a failure with status 1.
        std::fprintf(stderr, "kor3d: %s\n", e.what());
        return 1;
    }
}
