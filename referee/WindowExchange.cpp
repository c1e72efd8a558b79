/*
 * Binds the exchange files and the engine launcher to the window. The position and the report are
 * written in the working directory, and result files from an earlier run are removed first.
 * RunEngine keeps the message loop turning until the engine ends. The engine being waited on is
 * kept in a file-level pointer, so StopRunningEngine, called during a close, can kill it while
 * RunEngine is still below on the stack.
 */
#include "WindowExchange.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "exchange/Exchange.h"
#include "exchange/Files.h"
#include "launcher/Launcher.h"
#include "platform/Watch.h"

namespace {

EngineProcess* runningEngine = nullptr;

bool WriteOrComplain(const char* name, const std::string& bytes)
{
    if (WriteWholeFile(name, bytes))
        return true;
    std::fprintf(stderr, "tavlon: cannot write \"%s\": %s\n", name, std::strerror(errno));
    return false;
}

} // namespace

bool WritePositionFile(TForm1* form)
{
    return WriteOrComplain(PositionFile, BoardRows(form->Board));
}

bool WriteReport(TForm1* form)
{
    return WriteOrComplain(ReportFile, ReportText(form->Winner, form->Faulted));
}

void RemoveEarlierResults()
{
    for (const char* name : { ReportFile, AnswerFile })
        if (!RemoveFile(name))
            std::fprintf(
                stderr, "tavlon: cannot remove \"%s\" left from an earlier run: %s\n", name, std::strerror(errno));
}

EngineRun RunEngine(TForm1* form, const String& commandLine, String* reason)
{
    std::string error;
    const auto engine = EngineProcess::StartCommand(commandLine, {}, error);
    if (!engine) {
        std::fprintf(stderr, "tavlon: %s\n", error.c_str());
        if (reason)
            *reason = error;
        return EngineRun::NotStarted;
    }
    runningEngine = engine.get();
    THandleWatch watch(engine->PidFd());
    // HandleMessage blocks until a message comes; the watch on the pidfd makes the engine's end
    // such a message, so Reap is checked again at once.
    while (!engine->Reap() && !form->StopRequested)
        Application->HandleMessage();
    runningEngine = nullptr;
    // An engine that ended just as the close came is judged all the same.
    engine->Kill();
    return engine->EndedByItself() ? EngineRun::Ended : EngineRun::Stopped;
}

void StopRunningEngine()
{
    if (runningEngine)
        runningEngine->Kill();
}
