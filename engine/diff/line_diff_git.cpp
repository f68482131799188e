// The hunks through libgit2's patience diff.
#include <git2.h>

#include <string>

#include "engine/diff/git_library.h"
#include "engine/diff/line_diff.h"
#include "text/errors.h"

namespace bastidy {

namespace {

int OnHunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  static_cast<LineDiffSink*>(payload)->Hunk({hunk->header, hunk->header_len});
  return 0;
}

int OnLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  // Context, removed and added lines. A last line without its LF comes
  // without it, and the sink marks it; the "no newline at end of file"
  // kinds that follow it are left out.
  if (line->origin == GIT_DIFF_LINE_CONTEXT || line->origin == GIT_DIFF_LINE_DELETION ||
      line->origin == GIT_DIFF_LINE_ADDITION) {
    static_cast<LineDiffSink*>(payload)->Line(line->origin, {line->content, line->content_len});
  }
  return 0;
}

}  // namespace

void DiffLines(std::string_view before, std::string_view after, LineDiffSink& sink) {
  const GitFunctions* git = GitLibrary();
  if (!git) RaiseError(kDeviceUnavailable, "cannot compare the texts: " + GitLibraryFailure());
  // The patience diff: lines that occur once on each side anchor the match,
  // so a procedure that moved shows as one block taken out and put back
  // rather than as lines matched across procedures; on a file whose every
  // procedure moved it is also many times faster than the default search.
  git_diff_options options;
  git->diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  options.flags |= GIT_DIFF_PATIENCE | GIT_DIFF_FORCE_TEXT;
  options.context_lines = 3;
  int result = git->diff_buffers(before.data(), before.size(), nullptr, after.data(), after.size(),
                                 nullptr, &options, nullptr, nullptr, OnHunk, OnLine, &sink);
  if (result < 0) {
    const git_error* error = git->error_last();
    RaiseError(kOutOfMemory, std::string("cannot compare the texts: ") +
                                 (error && error->message ? error->message : "diff failed"));
  }
}

}  // namespace bastidy
