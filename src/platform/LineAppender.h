#pragma once

#include <cstddef>
#include <deque>
#include <string>

// Appends whole lines to a file, for records a developer reads (analytics events, SDK calls). A line that
// cannot be written (a full disk, a folder that went away) is held in memory and written before the next
// one; the failure is logged once, and again only after appending has worked in between. A line is never
// left half written: what a failed write put in the file is cut off again.
class LineAppender {
public:
    // Lines held while appending fails; the oldest go first beyond this.
    static constexpr std::size_t kMaxHeldLines = 1000;

    // who names the writer in log lines ("LocalAnalyticsSdk").
    LineAppender(std::string path, std::string who);
    ~LineAppender();
    LineAppender(const LineAppender&) = delete;
    LineAppender& operator=(const LineAppender&) = delete;

    // Appends line and a line feed, after every held line. False when it could not: the line is held.
    bool Append(std::string line);

    const std::string& path() const { return path_; }
    std::size_t heldLines() const { return held_.size(); }

private:
    bool WriteHeld();
    bool WriteLine(const std::string& line);
    void Close();

    std::string path_;
    std::string who_;
    int fd_ = -1;
    bool failing_ = false;
    std::size_t dropped_ = 0;
    std::deque<std::string> held_;
};
