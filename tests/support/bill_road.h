// Test kit: the operator's usual walk with the tool's window logic (Main) against the simulator.
//
//   ConnectAndStackABill  Connect, the device idling, a bill on channel 2 in the escrow, Stack1, the
//                         device idling again: each step waited for on the timer's grid (a line logged
//                         anew); fails the test at the first step that did not come, and returns false
#pragma once

#include <gtest/gtest.h>

#include "log_lines.h"
#include "pacer.h"
#include "sim_process.h"
#include "ui/MUnit.h"

inline bool ConnectAndStackABill(SimProcess& sim, Pacer& pacer) {
  Main->ConButton->Click();
  if (!pacer.UntilLogged(logline::kIdling)) {
    ADD_FAILURE() << "the device was not logged idling after Connect";
    return false;
  }
  if (!sim.Send("insert 2")) return false;
  if (!pacer.UntilLogged(logline::Escrow(2))) {
    ADD_FAILURE() << "the bill was not logged in the escrow";
    return false;
  }
  Main->AcceptButton1->Click();
  if (!pacer.UntilLogged(logline::kIdling)) {
    ADD_FAILURE() << "the device was not logged idling after Stack1";
    return false;
  }
  return true;
}
