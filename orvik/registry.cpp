// Factory registries: object references and the factory references of the
// legacy, "rw1" and "rw2" streams, read and written as little-endian
// integers through the orvik streams.
#include "orvik/registry.h"

#include <ostream>

#include "orvik/exception.h"
#include "orvik/log.h"
#include "orvik/stream.h"

namespace orvik::io {
namespace {

// Adds the fail bit (bad as well without a buffer) and, when the stream's
// mask covers the state, throws the description through the stream.
void fail_stream(Stream& stream, const ErrorInfo& info) {
  stream.state |= Stream::failbit;
  if (!stream.buffer) stream.state |= Stream::badbit;
  if (stream.state & stream.exception_mask) stream.throw_failure_(&info);
}

bool read_uint16(IStream& stream, std::uint16_t& value) {
  unsigned char b[2] = {};
  if (stream.read(b, 2) != 2 || stream.fail()) return false;
  // The two bytes are read low byte first, so bytes 0x34 0x12 give 0x1234.
  value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool read_int32(IStream& stream, std::int32_t& value) {
  value = stream.read_int32();
  // Success is judged only by the stream's fail state after its own int32 reader.
  return !stream.fail();
}

}  // namespace

// ---------------------------------------------------------------- objects

void BasicRegistry::reset() {
  objects.clear();
  written_ids.clear();
  met_factories.clear();
  written_names.clear();
}

void BasicRegistry::reset_objects() {
  objects.clear();
  written_ids.clear();
}

void BasicRegistry::reset_factories() {
  met_factories.clear();
  written_names.clear();
}

bool BasicRegistry::write_object_ref(Stream& stream, std::int32_t id, std::string_view factory_name,
                                     bool not_shared) {
  // Writes unshared_object_id when not_shared, otherwise the id. Returns true only if a factory
  // reference follows, which marks the object as new to the stream. A null or already written id
  // stops after the id. A shared id is recorded only after its factory is written, so writing it a
  // second time returns false.
  OStream::write_int32(stream, not_shared ? unshared_object_id : id);
  if (!stream.good()) return false;
  if (!not_shared && (id == null_object_id || written_ids.count(id))) return false;
  if (!write_factory(stream, factory_name)) return false;
  if (!not_shared) written_ids.insert(id);
  return true;
}

// Returns false for a null id, a read failure or an id already in objects; in the last case
// record.object is filled in. Otherwise the factory reference is read to stay in step with the
// stream, but it is stored only if record.factory was empty.
bool BasicRegistry::read_object_ref(IStream& stream, ObjectRecord& record, std::int32_t& id) {
  id = null_object_id;
  std::int32_t v = 0;
  if (!read_int32(stream, v) || v == null_object_id) return false;
  id = v;
  if (v != unshared_object_id) {
    auto it = objects.find(v);
    if (it != objects.end()) {
      record.object = it->second;
      return false;
    }
  }
  const bool wanted = record.factory == nullptr;
  Factory* factory = read_factory(stream, wanted);
  if (wanted) record.factory = factory;
  return true;
}

void BasicRegistry::add_object(void* object, std::int32_t id) {
  // Unshared ids are never looked up on reading, so they are not recorded.
  if (id != unshared_object_id) objects[id] = object;
}

void BasicRegistry::remove_object(std::int32_t id) {
  if (id != unshared_object_id) objects.erase(id);
}

// Consumes one object reference without building anything. The factory reference is read in
// exactly the cases where read_object_ref would read it.
bool BasicRegistry::skip_object_ref(IStream& stream) {
  std::int32_t v = 0;
  if (!read_int32(stream, v) || v == null_object_id) return false;
  if (v == unshared_object_id || !objects.count(v)) read_factory(stream, false);
  return true;
}

// -------------------------------------------------------- factory names

Factory* BasicRegistry::find_factory_by_name(IStream& stream, std::int32_t length, bool log_missing) {
  // Lengths must lie in 1..max_factory_name_length. Otherwise the error is logged and the stream
  // failed without consuming the name.
  if (length <= 0 || length > max_factory_name_length) {
    log_error().entry() << "Invalid factory name length (" << length << ")." << std::endl;
    fail_stream(stream, InvalidFactoryNameLengthError(length));
    return nullptr;
  }
  // Zero-filled, one byte longer: the name ends at its first NUL.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  stream.read(buffer.data(), length);
  if (stream.fail()) {
    log_error().entry() << "Reading factory name failed." << std::endl;
    return nullptr;
  }
  // The name ends at its first NUL, so a length of 8 holding "abc" and five zeros gives "abc".
  const std::string name(buffer.c_str());
  Factory* factory = find_factory(name);
  // Each name read is appended, found or not, so that indices into met_factories keep the order in
  // which names appeared in the stream.
  met_factories.push_back(factory);
  if (!factory && log_missing) log_warning().entry() << '`' << name << "' factory not found." << std::endl;
  return factory;
}

Factory* BasicRegistry::invalid_factory_id_(IStream& stream, std::int32_t number) {
  const int count = static_cast<int>(met_factories.size());
  // Logs the bad number with the count of factories met so far, then fails the stream; the result
  // is always null.
  log_error().entry() << "Invalid factory id (" << number << ") while loading object. There are " << count
                      << " factories loaded at the time." << std::endl;
  fail_stream(stream, InvalidFactoryIdError(number, count));
  return nullptr;
}

// ------------------------------------------------------------ Registry1

bool Registry1::write_factory(Stream& stream, std::string_view name) {
  // A name already written goes out as 0 followed by its 1-based id. A new name goes out as its
  // length and bytes and is numbered size+1. Writing "A", "B", "A" gives 1 "A", 1 "B", 0 1.
  const std::string key(name);
  const auto known = written_names.find(key);
  if (known != written_names.end()) {
    OStream::write_int32(stream, 0);
    OStream::write_int32(stream, known->second);
    if (!stream.good()) {
      log_error().entry() << "Failed to write factory id." << std::endl;
      return false;
    }
    return true;
  }
  // An empty name would write a length of 0, which the reader takes as the back-reference marker.
  if (name.empty()) {
    static const SourceSite site{__FILE__, __LINE__, "orvik::io::Registry1::write_factory"};
    throw_at(site, Failure("Invalid attempt to store empty factory name."));
  }
  // A name longer than any reader accepts would make the stream unreadable.
  if (name.size() <= static_cast<std::size_t>(max_factory_name_length)) {
    OStream::write_int32(stream, static_cast<std::int32_t>(name.size()));
    if (stream.good() && OStream::write_buf(stream, name.data(), static_cast<int>(name.size()))) {
      written_names.emplace(key, static_cast<std::int32_t>(written_names.size() + 1));
      return true;
    }
  }
  log_error().entry() << "Failed to write factory name." << std::endl;
  return false;
}

Factory* Registry1::read_factory(IStream& stream, bool log_missing) {
  std::int32_t n = 0;
  if (!read_int32(stream, n)) return nullptr;
  // A nonzero value is a name length. Otherwise a 1-based index follows, so index 2 with three
  // factories met returns met_factories[1].
  if (n != 0) return find_factory_by_name(stream, n, log_missing);
  std::int32_t index = 0;
  if (!read_int32(stream, index)) {
    log_error().entry() << "Failed to read factory id." << std::endl;
    return nullptr;
  }
  if (index >= 1 && static_cast<std::size_t>(index) <= met_factories.size()) return met_factories[index - 1];
  return invalid_factory_id_(stream, index);
}

// ------------------------------------------------------- G1RwRegistry1/2

bool G1RwRegistry1::write_factory(Stream&, std::string_view) { throw_exception("NOT IMPLEMENTED"); }

Factory* G1RwRegistry1::read_factory(IStream& stream, bool log_missing) {
  std::int32_t n = 0;
  // -1 means no factory; any other value is a name length, as this format has no back-references.
  if (!read_int32(stream, n) || n == -1) return nullptr;
  return find_factory_by_name(stream, n, log_missing);
}

bool G1RwRegistry2::write_factory(Stream&, std::string_view) { throw_exception("NOT IMPLEMENTED"); }

Factory* G1RwRegistry2::read_factory(IStream& stream, bool log_missing) {
  // Indices run from 0 to 65534; all bits set (int16 -1) introduces a name.
  std::uint16_t v = 0;
  if (!read_uint16(stream, v)) return nullptr;
  if (v != 0xFFFF) {
    if (v < met_factories.size()) return met_factories[v];
    // The reported number is v + 1, so v = 3 with two factories met reports 4.
    return invalid_factory_id_(stream, v + 1);
  }
  std::int32_t length = 0;
  if (!read_int32(stream, length)) {
    log_error().entry() << "Failed to read factory name length." << std::endl;
    return nullptr;
  }
  return find_factory_by_name(stream, length, log_missing);
}

}  // namespace orvik::io
