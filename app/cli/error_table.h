// Every error number the program can print, what it means and what the user
// can do about it; the man page's DIAGNOSTICS and the README list the same.
#pragma once

#include <span>
#include <string>

namespace bastidy {

struct ErrorMeaning {
  int number;
  const char* meaning;
  const char* whatToDo;
  // The message of the error does not already say what to do: whatToDo
  // follows it.
  bool adviceInMessage;
};

std::span<const ErrorMeaning> ErrorTable();

// " <what to do>" for a message of error `number`, where the table says so;
// "" otherwise.
std::string AdviceFor(int number);

}  // namespace bastidy
