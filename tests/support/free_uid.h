// A uid that no account uses, for a throwaway user or owner of a test's own
// (the tests that hand files to another user run as root).
#pragma once

#include <pwd.h>
#include <sys/types.h>

// 0 when every uid of the range is taken.
inline uid_t FreeUid() {
  for (uid_t uid = 61000; uid < 61100; ++uid) {
    if (getpwuid(uid) == nullptr) return uid;
  }
  return 0;
}
