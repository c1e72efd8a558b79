#pragma once

// Worker processes: each plays one game at a time, in folders of its own, and
// sends the finished game back as a results line. A process per concurrent
// game keeps every engine a descendant of the worker that plays its game.

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Options.h"
#include "Record.h"
#include "Schedule.h"

class WorkerPool {
public:
    WorkerPool(const RunOptions& options, const Schedule& schedule, std::string logs);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Plays the queued game numbers, options.concurrency at a time, and hands
    // every finished game to onGame, which returns false to stop early. False
    // when a signal arrived on signalFd.
    bool Play(std::deque<int>& queue, int signalFd, const std::function<bool(const GameRecord&)>& onGame);
    // Abandons the games under way, stops every engine and worker, waits.
    void Close();

private:
    struct Worker {
        pid_t pid = -1;
        int command = -1; // game numbers, one a line; closed to stop the worker
        int results = -1; // results lines back
        std::string pending;
        int game = 0; // the game under way, 0 when idle
    };
    bool Spawn(Worker& worker);
    void Retire(Worker& worker);
    // Reads what the worker sent; false when it ended.
    bool Collect(Worker& worker, std::vector<GameRecord>& finished);

    const RunOptions& options_;
    const Schedule& schedule_;
    std::string logs_;
    std::string workRoot_;
    std::vector<Worker> workers_;
    int lostWorkers_ = 0;
};

// Where the games' working folders go: $TMPDIR when set, else /dev/shm (a
// file system in memory, so the exchange files cost no disk writes), else
// the system's temporary folder.
std::filesystem::path WorkFolderBase();

// The folder name of a game's engine files and its log, e.g. "12-black".
std::string SeatName(int number, int colour);
