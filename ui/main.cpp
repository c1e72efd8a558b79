#include <cstdio>

#include "referee/Match.h"
#include "ui/Main.h"

namespace {

// 0 only when the match's report was written; otherwise 1, with one line on
// standard error naming the file and the reason (a write that failed has
// said so already).
int ExitStatus()
{
    if (MatchReported())
        return 0;
    if (!MatchEnded())
        std::fprintf(stderr, "tavlon: \"report\" was not written: the match did not end\n");
    return 1;
}

} // namespace

int main()
{
    try {
        if (!Application->Initialize())
            return 1;
        Application->CreateForm(Form1);
        ConnectReferee(Form1);
        Application->CloseOnEndOfSession();
        Application->OnDisplayLost = [] {
            EndRunAtOnce(Form1);
            return ExitStatus();
        };
        Application->Run();
    } catch (...) {
        Application->HandleException(Form1);
    }
    return ExitStatus();
}
