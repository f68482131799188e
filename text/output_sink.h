// Where the writing passes put the bytes they make: a file (LineWriter), or
// a comparison with the text they should equal (ComparingSink). A pass
// writes each line's bytes and then its line end, both as bytes, so a line
// may end in whatever bytes its source gave it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bastidy {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Copies the bytes.
  virtual void Write(std::string_view bytes) = 0;
  // Like Write, but the bytes are not copied: they must stay as they are
  // until the next Flush (a mapped source does).
  virtual void WriteBorrowed(std::string_view bytes) = 0;
  // Hands on what is pending; no borrowed bytes are held after it.
  virtual void Flush() = 0;
  // Drops what was written: a file made for it is closed and deleted.
  // Never raises.
  virtual void Abandon() = 0;
  // Bytes written so far, pending ones included.
  virtual uint64_t BytesWritten() const = 0;
};

// Writes nowhere: what is written is compared with `expected` (which must
// stay readable) as it comes, and MatchingBytes() tells how far the two
// agree.
class ComparingSink final : public OutputSink {
 public:
  explicit ComparingSink(std::string_view expected) : expected_(expected) {}

  void Write(std::string_view bytes) override;
  void WriteBorrowed(std::string_view bytes) override { Write(bytes); }
  void Flush() override {}
  void Abandon() override {}
  uint64_t BytesWritten() const override { return written_; }

  // How many of the bytes written first are the expected text's first
  // bytes; BytesWritten() while no byte has differed.
  uint64_t MatchingBytes() const { return matching_; }
  // Every byte written so far matches.
  bool StillMatching() const { return matching_ == written_; }

 private:
  std::string_view expected_;
  uint64_t written_ = 0;
  uint64_t matching_ = 0;
};

// Writes to the end of a string the caller owns and keeps alive (the
// organized text of a document an editor holds).
class CollectingSink final : public OutputSink {
 public:
  explicit CollectingSink(std::string& text) : text_(text) {}

  void Write(std::string_view bytes) override { text_.append(bytes); }
  void WriteBorrowed(std::string_view bytes) override { Write(bytes); }
  void Flush() override {}
  void Abandon() override { text_.clear(); }
  uint64_t BytesWritten() const override { return text_.size(); }

 private:
  std::string& text_;
};

}  // namespace bastidy
