/*
 * Turns an attribute byte into a CellStyle and the step between two styles into an SGR escape
 * sequence. StyleFor maps the bits according to the colour depth. SgrChange needs the style the
 * terminal really has now; when that is unknown, SgrFull starts from a reset instead. Both build
 * their reset form from the same parameter list.
 */
#include "platform/terminal/cell_style.h"

namespace bastidy {
namespace {

// CGA is RGB from bit 2 down to bit 0, ANSI is BGR.
int AnsiColour(int cga) {
  // Swaps bits 0 and 2 and keeps bit 1: 1 (blue) becomes 4, 6 becomes 3.
  return (cga & 2) | ((cga & 1) << 2) | ((cga & 4) >> 2);
}

CellStyle MonochromeStyle(std::uint8_t attribute) {
  int foreground = attribute & 7;
  int background = (attribute >> 4) & 7;
  bool intense = (attribute & 8) != 0;
  CellStyle style;
  if (background != 0 && foreground == 0) {
    style.reverse = true;  // 70h: black on white
  } else if (background == 0 && foreground == 0) {
    // 00h hides the character; 08h is the shadow's dark grey.
    style.dim = intense;
    // No SGR code is produced for blank: going from 07h to 00h gives an empty sequence.
    style.blank = !intense;
  } else {
    style.underline = foreground == 1 && background == 0;  // 01h, 09h
    style.bold = intense;                                  // 0Fh
  }
  return style;
}

void Add(std::string& parameters, int code) {
  if (!parameters.empty()) parameters += ';';
  parameters += std::to_string(code);
}

std::string Sequence(const std::string& parameters) {
  // No parameters must give no sequence, since ESC [ m would itself be a reset.
  return parameters.empty() ? std::string() : "\x1b[" + parameters + "m";
}

// Parameters that set every part of to that differs from the reset state.
std::string FromReset(const CellStyle& to) {
  std::string parameters;
  if (to.bold) Add(parameters, 1);
  if (to.dim) Add(parameters, 2);
  if (to.underline) Add(parameters, 4);
  if (to.blink) Add(parameters, 5);
  if (to.reverse) Add(parameters, 7);
  // 39 and 49 are what a reset leaves, so they need no code.
  if (to.foreground != 39) Add(parameters, to.foreground);
  if (to.background != 49) Add(parameters, to.background);
  return parameters;
}

}  // namespace

CellStyle StyleFor(std::uint8_t attribute, ColourDepth depth) {
  CellStyle style;
  if (depth == ColourDepth::kMonochrome) {
    style = MonochromeStyle(attribute);
  } else {
    int foreground = attribute & 15;
    style.foreground = 30 + AnsiColour(foreground & 7);
    if (foreground >= 8) {
      if (depth == ColourDepth::kSixteen) {
        // Moves 30-37 to the bright 90-97. 1Eh gives foreground 30 + 3 + 60 = 93 and background
        // 44.
        style.foreground += 60;
      } else {
        // Without bright colour codes, bold stands in for intensity.
        style.bold = true;
      }
    }
    style.background = 40 + AnsiColour((attribute >> 4) & 7);
  }
  // Bit 7 means blink at every depth, which is why backgrounds use only three bits.
  style.blink = (attribute & 0x80) != 0;
  return style;
}

std::string SgrChange(const CellStyle& from, const CellStyle& to) {
  // Compares field by field instead of with ==, which would also count blank.
  if (from.bold == to.bold && from.dim == to.dim && from.underline == to.underline &&
      from.blink == to.blink && from.reverse == to.reverse && from.foreground == to.foreground &&
      from.background == to.background) {
    return "";
  }
  std::string parameters;
  // 22 ends bold and dim together; whichever of them stays is set again.
  bool intensityOff = (from.bold && !to.bold) || (from.dim && !to.dim);
  if (intensityOff) Add(parameters, 22);
  if (to.bold && (intensityOff || !from.bold)) Add(parameters, 1);
  if (to.dim && (intensityOff || !from.dim)) Add(parameters, 2);
  if (from.underline != to.underline) Add(parameters, to.underline ? 4 : 24);
  if (from.blink != to.blink) Add(parameters, to.blink ? 5 : 25);
  if (from.reverse != to.reverse) Add(parameters, to.reverse ? 7 : 27);
  if (from.foreground != to.foreground) Add(parameters, to.foreground);
  if (from.background != to.background) Add(parameters, to.background);

  std::string reset = FromReset(to);
  reset = reset.empty() ? "0" : "0;" + reset;
  // From bold 33 on 44 to plain 37 on 40, the change is "22;37;40" and the reset "0;37;40", so the
  // reset wins. On a tie the change is used.
  return Sequence(reset.size() < parameters.size() ? reset : parameters);
}

std::string SgrFull(const CellStyle& to) {
  std::string parameters = FromReset(to);
  return Sequence(parameters.empty() ? "0" : "0;" + parameters);
}

}  // namespace bastidy
