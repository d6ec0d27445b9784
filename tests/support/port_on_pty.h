// Test kit: the tool's port opened as COM1 on a fresh pseudo-terminal, the test playing the device on
// the master side.
//
//   PortOnPty   a fixture: SetUp opens COM1 (ZANBREL_COM1 pointed at the pair's slave) into `link`, and
//               fails the test when it cannot; TearDown closes it (again, harmlessly, if the test did)
#pragma once

#include <gtest/gtest.h>

#include "link/link.h"
#include "pty_pair.h"

class PortOnPty : public testing::Test {
 protected:
  void SetUp() override {
    const devlink::OpenResult opened = devlink::OpenPort(link, "COM1");
    ASSERT_TRUE(opened.opened) << pty.SlavePath() << ": " << opened.reason;
  }
  void TearDown() override { devlink::ClosePort(link); }

  // The first `n` bytes of the exchange buffer.
  wire::Bytes Head(int n) const { return wire::Bytes(link.ExchangeBuffer, link.ExchangeBuffer + n); }

  PtyPair pty;
  ScopedEnv env{"ZANBREL_COM1", pty.SlavePath()};
  TLinkState link{};
};
