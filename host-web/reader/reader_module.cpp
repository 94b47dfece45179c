// The reader page's wasm module: the frames of the camera (or the photos
// chosen) read by the reader's library and joined as they come. The page's
// worker hands each frame in as RGBA and gets back, as JSON, the symbols the
// frame showed and every sequence as it stands; a whole sequence's JPEG is
// then taken out as bytes.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "reader/joining/frame_join.h"

namespace {

FrameJoin gJoin;
std::vector<std::uint8_t> gFrame;  // the RGBA frame the worker writes into
std::string gAnswer;

// The luminance a camera's RGB gives, as the reader takes it.
LumPicture LuminanceOf(const std::vector<std::uint8_t>& rgba, int width, int height) {
  LumPicture picture{width, height, {}};
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    picture.pixels[i] = static_cast<std::uint8_t>((77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8);
  }
  return picture;
}

void AppendText(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendList(std::string& out, const std::vector<int>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  out += ']';
}

const char* CheckName(CheckState state) {
  switch (state) {
    case CheckState::passed: return "passed";
    case CheckState::failed: return "failed";
    default: return "not run";
  }
}

void AppendSymbol(std::string& out, const SymbolRead& s) {
  char text[320];
  const Quad& q = s.where;
  std::snprintf(text, sizeof text,
                "{\"position\":%d,\"total\":%d,\"parity\":%d,\"corners\":[%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f]}",
                s.position, s.total, s.parity, q.corner[0].x, q.corner[0].y, q.corner[1].x, q.corner[1].y, q.corner[2].x,
                q.corner[2].y, q.corner[3].x, q.corner[3].y);
  out += text;
}

void AppendSequence(std::string& out, const JoinedSequence& s) {
  char text[160];
  std::snprintf(text, sizeof text, "{\"total\":%d,\"parity\":%d,\"version\":%d,\"level\":\"%c\",\"whole\":%s,\"jpegLength\":%zu,",
                s.total, s.parity, s.version, s.level, IsWhole(s) ? "true" : "false", s.jpeg.size());
  out += text;
  out += "\"found\":";
  AppendList(out, s.found);
  out += ",\"missing\":";
  AppendList(out, s.missing);
  out += ",\"checks\":{\"positions\":\"";
  out += CheckName(s.positions);
  out += "\",\"parity\":\"";
  out += CheckName(s.parityCheck);
  out += "\",\"record\":\"";
  out += CheckName(s.recordCheck);
  out += "\",\"jpeg\":\"";
  out += CheckName(s.jpegCheck);
  out += "\"},\"problem\":";
  AppendText(out, s.problem);
  out += '}';
}

const JoinedSequence* SequenceAt(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= gJoin.sequences.size()) return nullptr;
  return &gJoin.sequences[static_cast<std::size_t>(index)];
}

}  // namespace

extern "C" {

// Forgets every frame read: a new sheet from the start.
EMSCRIPTEN_KEEPALIVE void reader_restart() { gJoin = FrameJoin{}; }

// The buffer for one RGBA frame of width x height; null when the size is not sane.
EMSCRIPTEN_KEEPALIVE std::uint8_t* reader_frame_buffer(int width, int height) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
  gFrame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  return gFrame.data();
}

// Reads the frame in the buffer and answers with what it showed and how every
// sequence stands, as JSON; "{}" when the frame does not fit the buffer.
EMSCRIPTEN_KEEPALIVE const char* reader_read_frame(int width, int height) {
  if (width <= 0 || height <= 0 || gFrame.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return "{}";
  }
  const FrameOutcome outcome = ReadFrame(LuminanceOf(gFrame, width, height), LibraryReaders{}, gJoin);
  gAnswer = "{\"added\":" + std::to_string(outcome.added) + ",\"seen\":[";
  for (std::size_t i = 0; i < outcome.seen.size(); ++i) {
    if (i > 0) gAnswer += ',';
    AppendSymbol(gAnswer, outcome.seen[i]);
  }
  gAnswer += "],\"sequences\":[";
  for (std::size_t i = 0; i < gJoin.sequences.size(); ++i) {
    if (i > 0) gAnswer += ',';
    AppendSequence(gAnswer, gJoin.sequences[i]);
  }
  gAnswer += "]}";
  return gAnswer.c_str();
}

// The JPEG of a whole sequence (its index in the answer), and its length; null and 0 otherwise.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* reader_jpeg(int sequence) {
  const JoinedSequence* s = SequenceAt(sequence);
  return s != nullptr && IsWhole(*s) ? s->jpeg.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int reader_jpeg_length(int sequence) {
  const JoinedSequence* s = SequenceAt(sequence);
  return s != nullptr && IsWhole(*s) ? static_cast<int>(s->jpeg.size()) : 0;
}

}  // extern "C"

int main() { return 0; }
