#include "WindowExchange.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "exchange/Exchange.h"
#include "exchange/Files.h"
#include "launcher/Launcher.h"
#include "platform/Watch.h"

namespace {

// A failure is reported on standard error and the match goes on.
void WriteOrComplain(const char* name, const std::string& bytes)
{
    if (!WriteWholeFile(name, bytes))
        std::fprintf(stderr, "tavlon: cannot write \"%s\": %s\n", name, std::strerror(errno));
}

} // namespace

void WritePositionFile(TForm1* form)
{
    WriteOrComplain(PositionFile, BoardRows(form->Board));
}

void WriteReport(TForm1* form)
{
    WriteOrComplain(ReportFile, ReportText(form->Winner, form->Faulted));
}

void RunEngine(TForm1* form, const String& commandLine)
{
    std::string error;
    const auto engine = EngineProcess::StartCommand(commandLine, {}, error);
    if (!engine) {
        std::fprintf(stderr, "tavlon: cannot run the engine: %s\n", error.c_str());
        return;
    }
    THandleWatch watch(engine->PidFd());
    while (!engine->Reap() && !form->StopRequested)
        Application->HandleMessage();
}
