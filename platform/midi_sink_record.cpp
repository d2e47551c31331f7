// The recording MIDI sink: keeps every message with its musical time, for
// tests that check what a stream sent and when.
#include "platform/midi_out.h"

namespace plat {

void MidiRecordSink::short_msg(uint32_t msg, const MidiTime& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back({Short, msg, {}, t.tick, t.ms});
}

void MidiRecordSink::long_msg(const uint8_t* data, size_t bytes, const MidiTime& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back({Long, 0, std::vector<uint8_t>(data, data + bytes), t.tick, t.ms});
}

void MidiRecordSink::silence(const MidiTime& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back({Silence, 0, {}, t.tick, t.ms});
}

std::vector<MidiRecordSink::Event> MidiRecordSink::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

void MidiRecordSink::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

}  // namespace plat
