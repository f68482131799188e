// The DOS directory search (find first, find next) over the current
// directory of this platform.
//
// Each successful call leaves one match in the search record, which stands
// for the find record that DOS keeps in the disk transfer area: the name as
// the file system spells it and a DOS attribute byte. ".." (when there is
// one) comes first; "." is never returned. The other matches come in the
// order in which NTFS lists a directory (see ListedBefore): on Windows as
// the file system returns them, on POSIX sorted so. A name beginning with
// "." counts as hidden. A directory that can be entered but not read gives
// ".." alone (none at the root).
#pragma once

#include <string>

namespace bastidy {

// The bits of a DOS attribute byte.
constexpr int kAttributeReadOnly = 0x01;
constexpr int kAttributeHidden = 0x02;
constexpr int kAttributeDirectory = 0x10;
constexpr int kAttributeArchive = 0x20;

// The DOS error codes with which a search call fails.
constexpr int kDosPathNotFound = 3;
constexpr int kDosNoMoreFiles = 18;

struct SearchRecord {
  std::string name;
  int attribute = 0;
};

// Starts a search of the current directory for the names that match mask (a
// DOS file specification with * and ?, letters in either case). Ordinary
// files are always candidates; directories only with kAttributeDirectory in
// searchAttributes, hidden names only with kAttributeHidden. Returns 0 and
// the first match in the record, or a DOS error code and an empty record.
int FindFirst(const std::string& mask, int searchAttributes);
// The next match of the search that FindFirst started, as FindFirst reports.
int FindNext();
// The record that the last successful call filled in.
const SearchRecord& LastSearchRecord();

// Whether a name matches a DOS file specification: * any run of characters,
// ? any one character, letters compared without regard to case; a mask that
// ends in ".*" also matches a name without any ".", so "*.*" matches every
// name.
bool MatchesMask(const std::string& name, const std::string& mask);

// The order of names in a listing, that of an NTFS directory: the names
// compared as UTF-16 text in capitals (letters of the Latin, Greek and
// Cyrillic alphabets without regard to case), so "_" comes after the
// letters; a byte that is no part of UTF-8 counts as the character of its
// code. Names that differ only in letter case follow their bytes.
bool ListedBefore(const std::string& a, const std::string& b);

}  // namespace bastidy
