// Factory registry of serialised object streams.
//
// Serialised object graphs refer to objects by id and to the factories that
// create them by name. A registry keeps the bookkeeping of one stream: the
// objects read so far (by id), the object ids written, the factories met
// while reading (so later references can use a short index) and the factory
// names written. The three registries differ only in how a factory
// reference is stored (all integers little-endian):
//
//   Registry1 (legacy streams)  met before: int32 0, int32 index (1-based)
//                               first time: int32 length (>= 1), name bytes
//   G1RwRegistry1 ("rw1")       always:     int32 length, name bytes
//                               null:       int32 -1
//   G1RwRegistry2 ("rw2")       met before: 16-bit index (0-based, 0..65534)
//                               first time: int16 -1, int32 length, name bytes
//
// Names are resolved in the process-wide factory map; a name that is not
// found there is tried again with the well-known namespace prefixes
// shortened (normalize_factory_name).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvik::io {

class Stream;
class IStream;

// Creates objects of one class. The registry only stores and returns
// pointers to factories; what they create is up to their owners.
class Factory {
 public:
  virtual ~Factory() = default;
};

// Object ids: 0 is the null reference, 1 an object that is not shared (never
// remembered), anything else names a shared object.
inline constexpr std::int32_t null_object_id = 0;
inline constexpr std::int32_t unshared_object_id = 1;

// Longest factory name a stream may carry.
inline constexpr int max_factory_name_length = 4096;

// The caller's record of an object reference being read.
struct ObjectRecord {
  void* object = nullptr;
  Factory* factory = nullptr;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // Forgets objects and factories.
  virtual void reset() {
    reset_objects();
    reset_factories();
  }
  virtual void reset_objects() = 0;
  virtual void reset_factories() = 0;

  // Writes the reference to an object: int32 1 for an object that is not
  // shared, else its id, then the factory reference. False when the stream
  // is not good afterwards, or for a shared id that is 0 or was written
  // before (the id alone is then the whole reference). True: the caller
  // writes the object's body next.
  virtual bool write_object_ref(Stream& stream, std::int32_t id, std::string_view factory_name,
                                bool not_shared) = 0;
  // Reads an object reference; id is set to the id read (0 first). False for
  // a null reference or a failed stream, and for an object already read (the
  // record's object is then set). True: the record's factory (when it was
  // empty) holds the factory read; the caller creates the object, reads its
  // body and announces it with add_object. The caller checks the stream's
  // state for failures of the factory reference.
  virtual bool read_object_ref(IStream& stream, ObjectRecord& record, std::int32_t& id) = 0;
  virtual void add_object(void* object, std::int32_t id) = 0;
  virtual void remove_object(std::int32_t id) = 0;
  // Reads an object reference and drops it; false for null or a failed
  // stream.
  virtual bool skip_object_ref(IStream& stream) = 0;
};

class BasicRegistry : public Registry {
 public:
  void reset() override;
  void reset_objects() override;
  void reset_factories() override;
  bool write_object_ref(Stream& stream, std::int32_t id, std::string_view factory_name,
                        bool not_shared) override;
  bool read_object_ref(IStream& stream, ObjectRecord& record, std::int32_t& id) override;
  void add_object(void* object, std::int32_t id) override;
  void remove_object(std::int32_t id) override;
  bool skip_object_ref(IStream& stream) override;

  // Writes a factory reference; false when the stream failed.
  virtual bool write_factory(Stream& stream, std::string_view name) = 0;
  // Reads a factory reference; null for a null reference, a name that is
  // not found (logged when log_missing) or a failure.
  virtual Factory* read_factory(IStream& stream, bool log_missing) = 0;

  // Reads a name of `length` bytes and resolves it; the result (null too) is
  // appended to met_factories. A length outside 1..4096 fails the stream.
  Factory* find_factory_by_name(IStream& stream, std::int32_t length, bool log_missing);

  std::unordered_map<std::int32_t, void*> objects;       // read side, by id
  std::unordered_set<std::int32_t> written_ids;          // shared ids written
  std::vector<Factory*> met_factories;                   // in the order read
  std::unordered_map<std::string, std::int32_t> written_names;  // name -> 1-based index

 protected:
  // Logs an index that names no factory met, fails the stream and, when its
  // mask asks, throws InvalidFactoryIdError. Returns null.
  Factory* invalid_factory_id_(IStream& stream, std::int32_t number);
};

// Legacy streams.
class Registry1 : public BasicRegistry {
 public:
  // A name written before: int32 0 and its index; a new name: int32 length
  // and the bytes. An empty name is refused with io::Failure (logged on the
  // "exception" channel).
  bool write_factory(Stream& stream, std::string_view name) override;
  Factory* read_factory(IStream& stream, bool log_missing) override;
};

// "rw1" streams: every reference carries the name; writing is refused.
class G1RwRegistry1 : public BasicRegistry {
 public:
  // Throws orvik::Exception "NOT IMPLEMENTED".
  bool write_factory(Stream& stream, std::string_view name) override;
  Factory* read_factory(IStream& stream, bool log_missing) override;
};

// "rw2" streams: 16-bit indices; writing is refused.
class G1RwRegistry2 : public BasicRegistry {
 public:
  // Throws orvik::Exception "NOT IMPLEMENTED".
  bool write_factory(Stream& stream, std::string_view name) override;
  Factory* read_factory(IStream& stream, bool log_missing) override;
};

// The process-wide factory map. An exact name is looked up first, then the
// name with its namespace prefixes shortened.
Factory* find_factory(std::string_view name);
// Adds or replaces (null removes) the factory of a name.
void register_factory(std::string_view name, Factory* factory);
void unregister_factory(std::string_view name);

// Replaces, in this order and each at every occurrence, "windows::" by
// "win::", "graphics::" by "g::", "mathematics::" by "math::",
// "scene_graph::" by "sg::" and "direct3d::" by "d3d::". True when anything
// was replaced.
bool normalize_factory_name(std::string& name);

}  // namespace orvik::io
