// The chain of error-text tables and the lookup of a code's text.
#include "base/errtext.h"

#include <mutex>

namespace {

// The chain is shared by every thread; the lock covers linking and walking
// (the records themselves are static and never change).
std::mutex g_lock;
// Head of the registered chain, null until a table is linked; find searches it whenever the caller
// passes no chain of its own.
ErrTextTable* g_head = nullptr;
// Read by errArgCode, so each thread's "%^d" argument is the code that its own errSetArgCode call
// stored.
thread_local int32_t t_argCode = 0;

bool in_chain(const ErrTextTable* table) {
  for (const ErrTextTable* t = g_head; t; t = t->next)
    if (t == table) return true;
  return false;
}

// A record in either form.
struct Record {
  int32_t code = 0;
  int32_t flags = 0;
  const char* text = nullptr;
  const StrArg* args = nullptr;
  const ErrTextTable* table = nullptr;
  int conversion = 0;
};

// Short records leave flags 0 and args null, so they take the table's default level and fit any
// wanted variant.
Record record_at(const ErrTextTable* t, size_t i) {
  Record r;
  if (t->format & errFMT_SHORT) {
    const auto& s = static_cast<const ErrShortText*>(t->records)[i];
    r.code = s.code;
    r.text = s.text;
  } else {
    const auto& s = static_cast<const ErrText*>(t->records)[i];
    r.code = s.code;
    r.flags = s.flags;
    r.text = s.text;
    r.args = s.args;
  }
  r.table = t;
  return r;
}

// Whether the table is searched for the selector, and the code-page mode
// its texts are formatted with.
bool searched(const ErrTextTable* t, unsigned selector, bool secondPass, int& conversion) {
  conversion = 0;
  const unsigned lang = t->selector & errSEL_LANGUAGE, wanted = selector & errSEL_LANGUAGE;
  // A table of another language is searched only in the second pass, and only with
  // errSEL_SECOND_PASS set. A wanted language of 2 takes a table of any other language in both
  // passes, without the page checks.
  if (lang != wanted) {
    if (wanted == 2) return true;
    if (!(secondPass && (t->selector & errSEL_SECOND_PASS))) return false;
  }
  const unsigned pages = errSEL_CP866 | errSEL_CP1251;
  const unsigned tp = t->selector & pages, sp = selector & pages;
  // A table with both page bits, or a selector with neither, needs no conversion. A selector with
  // CP866 converts a CP1251-only table from 1251 to 866, and skips a table that has neither bit.
  if (tp == pages || sp == 0) return true;
  if (sp & errSEL_CP866) {
    if (tp & errSEL_CP866) return true;
    if (tp & errSEL_CP1251) {
      conversion = strMODE_CP1251_TO_866;
      return true;
    }
    return false;
  }
  // Only a selector with CP1251 alone gets here: any table without CP1251, even one with no page
  // bits, is converted from CP866.
  if (!(tp & errSEL_CP1251)) conversion = strMODE_CP866_TO_1251;
  return true;
}

bool variant_fits(int flags, int wanted) {
  const int bits = flags & (errTEXT_FILE | errTEXT_DRIVE);
  if (flags & errTEXT_ANY_VARIANT) return true;
  if (!bits) return true;
  // Example: a FILE record fits a wanted FILE|DRIVE through the next line, but a DRIVE record
  // misses a wanted FILE. A record with neither bit fits anything.
  if (bits == (wanted & (errTEXT_FILE | errTEXT_DRIVE))) return true;
  if ((bits & errTEXT_FILE) && (wanted & errTEXT_FILE)) return true;
  if ((bits & errTEXT_DRIVE) && (wanted & errTEXT_DRIVE)) return true;
  return false;
}

// Finds the record of the code (or the fallback); false when there is none.
bool find(ErrTextTable* head, unsigned selector, int code, int variant, Record& found) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!head) head = g_head;
  Record fallback;
  bool haveFallback = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (const ErrTextTable* t = head; t; t = t->next) {
      int conversion = 0;
      if (!t->records || !searched(t, selector, pass == 1, conversion)) continue;
      bool endSearch = false;
      for (size_t i = 0;; ++i) {
        Record r = record_at(t, i);
        r.conversion = conversion;
        if (r.code == 0) {
          // Only the first terminating text met becomes the fallback. It is returned only when no
          // searched table, in either pass, holds the code.
          if (r.text && !haveFallback) {
            fallback = r;
            haveFallback = true;
          }
          break;
        }
        if (r.code == errCODE_END_SEARCH) endSearch = true;
        if (r.code == code && variant_fits(r.flags, variant)) {
          found = r;
          return true;
        }
      }
      // The marker acts only after its whole table has been scanned. It stops the chain walk, and
      // because ++pass then makes pass 3, it skips the second pass too.
      if (endSearch) {
        pass = 2;
        break;
      }
    }
  }
  if (!haveFallback) return false;
  found = fallback;
  return true;
}

}  // namespace

// These are distinct arrays, so callers of errLookupText tell these results apart from a found
// text by address.
const char errTextSilent[] = "";
const char errTextFatalOnly[] = "";

void errAddTexts(ErrTextTable* table) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!table || in_chain(table)) return;
  table->next = g_head;
  g_head = table;
}

void errAppendTexts(ErrTextTable* table) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!table || in_chain(table)) return;
  table->next = nullptr;
  ErrTextTable** link = &g_head;
  while (*link) link = &(*link)->next;
  *link = table;
}

ErrTextTable* errTextTables() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_head;
}

int errFindText(char* out, size_t outSize, ErrTextTable* head, int code, int variant, int* level,
                const char** textOut) {
  ErrState& st = errState();
  Record r;
  *textOut = "";
  // With no record and no fallback, the level still reports the thread's current one and out is
  // emptied.
  if (!find(head, st.textSelector, code, variant, r)) {
    if (level) *level = st.level;
    if (out && outSize) out[0] = 0;
    return errLOOKUP_TEXT;
  }

  const char* text = r.text;
  // Formatting is skipped only when the record has no args, no conversion and the caller gives no
  // buffer; the table's own static string is then returned.
  if (out || r.args || r.conversion) {
    char* dst = out;
    size_t size = outSize;
    if (!dst) {
      dst = errTextBuffer();
      size = errTEXT_BUFFER_SIZE;
    }
    StrFormatContext& ctx = strFormatContext();
    const int savedMode = ctx.mode;
    const int32_t savedCode = st.code;
    ctx.mode = r.conversion;
    st.code = 0;
    StrArrayArgs args(r.args);
    strFormatArgs(dst, size, r.text, r.args ? static_cast<StrArgSource*>(&args) : nullptr);
    st.code = savedCode;
    ctx.mode = savedMode;
    text = dst;
  }
  if (!text) text = "";
  *textOut = text;

  // A level already set on the thread wins over the record's level, which wins over the table's.
  // The result is stored back, so later lookups on this thread keep it.
  int lvl = st.level;
  if (!lvl) lvl = r.flags & errFMT_LEVEL;
  if (!lvl) lvl = r.table->format & errFMT_LEVEL;
  st.level = static_cast<uint8_t>(lvl);
  if (level) *level = lvl;

  if (r.table->callback) {
    const int verdict = r.table->callback(lvl, code, text);
    if (verdict == 0) return errLOOKUP_SILENT;
    if (verdict == -2) return errLOOKUP_FATAL_ONLY;
  }
  return errLOOKUP_TEXT;
}

const char* errLookupText(char* out, size_t outSize, ErrTextTable* head, int code, int variant, int* level) {
  const char* text = "";
  switch (errFindText(out, outSize, head, code, variant, level, &text)) {
    case errLOOKUP_SILENT: return errTextSilent;
    case errLOOKUP_FATAL_ONLY: return errTextFatalOnly;
    default: return text;
  }
}

const char* errArgFileName() { return errState().fileName; }
int32_t errArgDrive() { return 'A' + errState().drive; }
int32_t errArgCode() { return t_argCode; }
void errSetArgCode(int32_t code) { t_argCode = code; }
