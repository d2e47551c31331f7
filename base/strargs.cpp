// Argument sources of the printf engine: a va_list, and an array of typed
// entries that only hands out what was given.
#include "base/strfmt.h"

// Reads one argument from the va_list in the form asked for: the value itself, a pointer to it, or
// a function returning it. Each path consumes exactly one va_list entry, even when it then fails
// on a null pointer.
int StrVaArgs::next(StrArgType type, StrArgVia via, StrArgValue& out) {
  switch (via) {
    case StrArgVia::Value:
      switch (type) {
        case StrArgType::Int32: out.i32 = va_arg(args_, int32_t); return 0;
        case StrArgType::Int64: out.i64 = va_arg(args_, long long); return 0;
        case StrArgType::Pointer: out.ptr = reinterpret_cast<uintptr_t>(va_arg(args_, const void*)); return 0;
        case StrArgType::Text: out.text = va_arg(args_, const char*); return 0;
        case StrArgType::WText: out.wtext = va_arg(args_, const char16_t*); return 0;
        case StrArgType::IntOut: out.out = va_arg(args_, int32_t*); return 0;
      }
      break;
    case StrArgVia::Pointer: {
      // One pointer is taken whatever the type; the type then decides how it is read through.
      const void* p = va_arg(args_, const void*);
      if (!p) return strSTATUS_NULL_POINTER;
      switch (type) {
        case StrArgType::Int32: out.i32 = *static_cast<const int32_t*>(p); return 0;
        case StrArgType::Int64: out.i64 = *static_cast<const int64_t*>(p); return 0;
        case StrArgType::Pointer: out.ptr = reinterpret_cast<uintptr_t>(*static_cast<const void* const*>(p)); return 0;
        case StrArgType::Text: out.text = *static_cast<const char* const*>(p); return 0;
        case StrArgType::WText: out.wtext = *static_cast<const char16_t* const*>(p); return 0;
        case StrArgType::IntOut: out.out = *static_cast<int32_t* const*>(p); return 0;
      }
      break;
    }
    case StrArgVia::Function:
      switch (type) {
        case StrArgType::Int32: {
          // A null function gives the null-pointer status and leaves out unchanged; otherwise its
          // result is stored as it comes.
          auto f = va_arg(args_, int32_t (*)());
          if (!f) return strSTATUS_NULL_POINTER;
          out.i32 = f();
          return 0;
        }
        case StrArgType::Int64: {
          auto f = va_arg(args_, int64_t (*)());
          if (!f) return strSTATUS_NULL_POINTER;
          out.i64 = f();
          return 0;
        }
        case StrArgType::Pointer: {
          auto f = va_arg(args_, const void* (*)());
          if (!f) return strSTATUS_NULL_POINTER;
          out.ptr = reinterpret_cast<uintptr_t>(f());
          return 0;
        }
        case StrArgType::Text: {
          auto f = va_arg(args_, const char* (*)());
          if (!f) return strSTATUS_NULL_POINTER;
          out.text = f();
          return 0;
        }
        case StrArgType::WText: {
          auto f = va_arg(args_, const char16_t* (*)());
          if (!f) return strSTATUS_NULL_POINTER;
          out.wtext = f();
          return 0;
        }
        case StrArgType::IntOut: {
          auto f = va_arg(args_, int32_t* (*)());
          if (!f) return strSTATUS_NULL_POINTER;
          out.out = f();
          return 0;
        }
      }
      break;
  }
  // Reached only for a via or type value outside the listed enumerators.
  return strSTATUS_NO_ARGUMENT;
}

namespace {
using K = StrArg::Kind;

// A null pointer leaves dst untouched and reports strSTATUS_NULL_POINTER; otherwise the pointee is
// copied.
template <typename P>
int deref(P p, auto& dst) {
  if (!p) return strSTATUS_NULL_POINTER;
  dst = *p;
  return 0;
}

// The same rule for functions: null reports the status, otherwise the result is stored.
template <typename F>
int call(F f, auto& dst) {
  if (!f) return strSTATUS_NULL_POINTER;
  dst = f();
  return 0;
}

// Value entries must match the requested kind. Int32 keeps the low 32 bits of the stored integer,
// so a stored 0x100000001 gives 1.
int from_value(const StrArg& a, StrArgType type, StrArgValue& out) {
  switch (type) {
    case StrArgType::Int32:
      if (a.kind != K::Int) break;
      out.i32 = static_cast<int32_t>(a.i);
      return 0;
    case StrArgType::Int64:
      if (a.kind != K::Int) break;
      out.i64 = a.i;
      return 0;
    case StrArgType::Pointer:  // the value only, never read through
      // Int, Text and WText entries all give their bits as an address; any other kind is refused.
      if (a.kind == K::Int) out.ptr = static_cast<uintptr_t>(a.i);
      else if (a.kind == K::Text) out.ptr = reinterpret_cast<uintptr_t>(a.text);
      else if (a.kind == K::WText) out.ptr = reinterpret_cast<uintptr_t>(a.wtext);
      else break;
      return 0;
    case StrArgType::Text:
      if (a.kind != K::Text) break;
      out.text = a.text;
      return 0;
    case StrArgType::WText:
      if (a.kind != K::WText) break;
      out.wtext = a.wtext;
      return 0;
    case StrArgType::IntOut:
      if (a.kind != K::IntOut) break;
      out.out = a.out;
      return 0;
  }
  return strSTATUS_NO_ARGUMENT;
}

// Pointer entries may differ in width from the request: a 64-bit pointee is cut to 32 bits, and a
// 32-bit one is sign-extended. A null pointer in a cross-width case still stores 0 and returns the
// null status. Pointer and IntOut requests have no pointer form and are refused.
int from_pointer(const StrArg& a, StrArgType type, StrArgValue& out) {
  switch (type) {
    case StrArgType::Int32:
      if (a.kind == K::PtrInt32) return deref(a.pi32, out.i32);
      if (a.kind == K::PtrInt64) {
        int64_t v = 0;
        int r = deref(a.pi64, v);
        out.i32 = static_cast<int32_t>(v);
        return r;
      }
      break;
    case StrArgType::Int64:
      if (a.kind == K::PtrInt64) return deref(a.pi64, out.i64);
      if (a.kind == K::PtrInt32) {
        int32_t v = 0;
        int r = deref(a.pi32, v);
        out.i64 = v;
        return r;
      }
      break;
    case StrArgType::Text:
      if (a.kind == K::PtrText) return deref(a.ptext, out.text);
      break;
    case StrArgType::WText:
      if (a.kind == K::PtrWText) return deref(a.pwtext, out.wtext);
      break;
    default: break;
  }
  return strSTATUS_NO_ARGUMENT;
}

// Function entries follow the same width rules as pointer entries. A Pointer request needs an
// FnPointer entry, and IntOut has no function form.
int from_function(const StrArg& a, StrArgType type, StrArgValue& out) {
  switch (type) {
    case StrArgType::Int32:
      if (a.kind == K::FnInt32) return call(a.fi32, out.i32);
      if (a.kind == K::FnInt64) {
        int64_t v = 0;
        int r = call(a.fi64, v);
        out.i32 = static_cast<int32_t>(v);
        return r;
      }
      break;
    case StrArgType::Int64:
      if (a.kind == K::FnInt64) return call(a.fi64, out.i64);
      if (a.kind == K::FnInt32) {
        int32_t v = 0;
        int r = call(a.fi32, v);
        out.i64 = v;
        return r;
      }
      break;
    case StrArgType::Pointer:
      if (a.kind == K::FnPointer) {
        const void* v = nullptr;
        int r = call(a.fptr, v);
        out.ptr = reinterpret_cast<uintptr_t>(v);
        return r;
      }
      break;
    case StrArgType::Text:
      if (a.kind == K::FnText) return call(a.ftext, out.text);
      break;
    case StrArgType::WText:
      if (a.kind == K::FnWText) return call(a.fwtext, out.wtext);
      break;
    default: break;
  }
  return strSTATUS_NO_ARGUMENT;
}
}  // namespace

// When count_ is not negative the array is bounded by count_; otherwise it runs to the first End
// entry. An End entry stops the source in both cases.
int StrArrayArgs::next(StrArgType type, StrArgVia via, StrArgValue& out) {
  if (!args_) return strSTATUS_NO_ARGUMENT;
  if (count_ >= 0 ? pos_ >= count_ : args_[pos_].kind == K::End) return strSTATUS_NO_ARGUMENT;
  const StrArg& a = args_[pos_];
  if (a.kind == K::End) return strSTATUS_NO_ARGUMENT;
  // The position moves before the kind is checked, so an entry of the wrong kind is used up and
  // the next conversion gets the entry after it.
  ++pos_;
  switch (via) {
    case StrArgVia::Value: return from_value(a, type, out);
    case StrArgVia::Pointer: return from_pointer(a, type, out);
    case StrArgVia::Function: return from_function(a, type, out);
  }
  return strSTATUS_NO_ARGUMENT;
}
