// Writes a large, realistic PowerBASIC source for the organizer benchmark:
// a main section broken up between the procedures, SUBs and FUNCTIONs in
// random order with bodies of assignments, loops, PRINTs with string
// literals (some holding END SUB), comments and the odd "FUNCTION = x".
//
//   bastidy_bench_source OUTPUT MEGABYTES PROCEDURES [dos|unix] [SEED]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds the sample text in memory and sends it to the output file in chunks. The generator's
// methods append whole lines to a caller's string, drawing their choices from one random engine,
// so each draw shifts those after it. main writes a block of main-section lines, then one
// procedure after another, sizing each from the bytes still missing, with a few more main-section
// lines between groups of procedures. The sizes hold only if text already flushed and text still
// in the chunk are both counted.
class Generator {
 public:
  Generator(unsigned seed, std::string lineEnd) : random_(seed), lineEnd_(std::move(lineEnd)) {}

  void Procedure(std::string& out, size_t bodyBytes) {
    bool isFunction = Pick(0, 2) == 0;
    std::string name = Name();
    Line(out,
         (isFunction ? "FUNCTION " + name + "% (" : "SUB " + name + " (") + Parameters() + ")");
    // The body is measured from here, because the string may already hold earlier procedures; the
    // header just written is not counted.
    size_t start = out.size();
    int depth = 1;
    // The size is tested only between pieces, so the last piece may run past it, and a size of 0
    // gives an empty body.
    while (out.size() - start < bodyBytes) {
      std::string indent(2 * depth, ' ');
      switch (Pick(0, 11)) {
        case 0:
          Line(out, indent + "PRINT \"" + Words(Pick(1, 6)) + "\"; " + Variable());
          break;
        case 1:
          Line(out, indent + "' " + Words(Pick(2, 8)));
          break;
        case 2:
          Line(out, indent + "FOR i% = 1 TO " + std::to_string(Pick(2, 500)));
          Line(out, indent + "  " + Variable() + " = " + Variable() + " + i%");
          Line(out, indent + "NEXT i%");
          break;
        case 3:
          Line(out, indent + "IF " + Variable() + " > " + std::to_string(Pick(0, 99)) + " THEN");
          Line(out, indent + "  CALL " + Name() + "(" + Variable() + ")");
          Line(out, indent + "END IF");
          break;
        case 4:
          Line(out, "");
          break;
        case 5:
          Line(out, indent + "msg$ = \"END SUB is not the end here\" ' " + Words(2));
          break;
        case 6:
          // Written without indent, so the line begins with the same word as a real header. In a
          // SUB this case adds nothing and the loop draws again.
          if (isFunction) Line(out, "FUNCTION = " + Variable());
          break;
        case 7:
          Line(out, indent + "REM " + Words(Pick(1, 5)));
          break;
        // Draws 8 to 11 land here, making assignments a third of all draws.
        default:
          Line(out, indent + Variable() + " = " + Variable() + " * " +
                        std::to_string(Pick(1, 9999)) + " ' " + Words(Pick(0, 3)));
      }
    }
    if (isFunction) Line(out, "  " + name + "% = " + Variable());
    Line(out, isFunction ? "END FUNCTION" : "END SUB");
  }

  void MainSection(std::string& out, int lines) {
    for (int i = 0; i < lines; ++i) {
      switch (Pick(0, 5)) {
        case 0:
          Line(out, "DECLARE SUB " + Name() + " (" + Parameters() + ")");
          break;
        case 1:
          Line(out, "DIM SHARED " + Variable() + "(" + std::to_string(Pick(1, 999)) + ")");
          break;
        case 2:
          Line(out, "");
          break;
        case 3:
          Line(out, "' " + Words(Pick(2, 9)));
          break;
        default:
          Line(out, "CALL " + Name() + "(" + Variable() + ")");
      }
    }
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void Line(std::string& out, const std::string& line) { out += line + lineEnd_; }

  std::string Name() {
    static const std::vector<std::string> parts{"Draw", "Read", "Print",  "Sort", "Load", "Save",
                                                "Menu", "Key",  "Window", "File", "Line", "Box"};
    // Nothing checks for repeats, and names in CALL and DECLARE lines are drawn afresh, not taken
    // from the procedures written. The upper bound must stay the list's size less one.
    return parts[Pick(0, 11)] + parts[Pick(0, 11)] + std::to_string(Pick(0, 999999));
  }

  std::string Variable() {
    static const std::vector<std::string> names{"count%", "total#", "row%",    "col%",  "name$",
                                                "x!",     "y!",     "buffer$", "index&"};
    return names[Pick(0, 8)];
  }

  std::string Parameters() {
    std::string parameters;
    for (int n = Pick(0, 3); n > 0; --n)
      parameters += (parameters.empty() ? "" : ", ") + Variable();
    return parameters;
  }

  std::string Words(int count) {
    static const std::vector<std::string> words{"the",  "file",   "is",  "read",  "into", "memory",
                                                "then", "sorted", "and", "shown", "on",   "screen"};
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + words[Pick(0, 11)];
    return text;
  }

  std::mt19937 random_;
  std::string lineEnd_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: bastidy_bench_source OUTPUT MEGABYTES PROCEDURES [dos|unix] [SEED]\n";
    return 2;
  }
  const size_t targetBytes = static_cast<size_t>(std::atof(argv[2]) * 1024 * 1024);
  const long procedures = std::atol(argv[3]);
  const bool unix = argc > 4 && std::string(argv[4]) == "unix";
  Generator generator(argc > 5 ? static_cast<unsigned>(std::atol(argv[5])) : 1u,
                      unix ? "\n" : "\r\n");

  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  std::string chunk;
  size_t written = 0;
  generator.MainSection(chunk, 20);
  for (long k = 0; k < procedures; ++k) {
    // Once the target is passed this stays 0, as the unsigned subtraction would wrap.
    size_t remaining =
        targetBytes > written + chunk.size() ? targetBytes - written - chunk.size() : 0;
    // Sharing what is left among the procedures left evens out earlier overshoots: with 9000 bytes
    // and 9 procedures to go, each share is 1000 and the body asked for is 880.
    size_t body = remaining / static_cast<size_t>(procedures - k);
    generator.Procedure(chunk, body > 120 ? body - 120 : 0);
    if (k % 10 == 9) generator.MainSection(chunk, 2);
    if (chunk.size() > (1 << 20)) {
      file << chunk;
      written += chunk.size();
      chunk.clear();
    }
  }
  file << chunk;
  written += chunk.size();
  std::cout << argv[1] << ": " << written << " bytes, " << procedures << " procedures\n";
  // A failed open also ends here as 1, after the byte count has been printed.
  return file ? 0 : 1;
}
