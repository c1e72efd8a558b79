#pragma once

// Every way the test engine can lose at once, with the fault's message: Black
// opens on square 21 and White's answer decides. The window's match tests and
// the runner's tests both play this table, so both front ends must give the
// same verdict for the same engine.

struct EngineFaultCase {
    const char* name;
    const char* engine; // the test engine's arguments
    const char* message;
};

inline constexpr const char* InvalidOrPE = "White made invalid move or PE";
inline constexpr const char* Invalid = "White made invalid move";
inline constexpr const char* FalsePass = "White said that there's no move, but there is some";

inline constexpr EngineFaultCase EngineFaultCases[] = {
    { "AboveTheBoard", "write 65", InvalidOrPE },
    { "Negative", "write -1", InvalidOrPE },
    { "Garbage", "write abc", InvalidOrPE },
    { "Empty", "write ''", InvalidOrPE },
    { "HugeNumeral", "write 4294967317", InvalidOrPE },
    { "NoAnswerFile", "silent", InvalidOrPE },
    { "Crash", "crash", InvalidOrPE },
    { "FalsePass", "write 0", FalsePass },
    { "OccupiedSquare", "write 28", Invalid },
    { "SquareThatFlipsNothing", "write 1", Invalid },
};
