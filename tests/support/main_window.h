// Test kit: a fresh main window per test, without a display, as Main.
//
//   MainWindowTest  creates Main through the application (as program start does) and destroys it after
//                   the test; message boxes shown meanwhile are kept in Application->UnshownMessages
//   Log             the log's lines
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/MUnit.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    Application->UnshownMessages.clear();
    Application->CreateForm(Main);
  }
  void TearDown() override {
    delete Main;
    Main = nullptr;
  }

  const std::vector<std::string>& Log() const { return Main->Memo1->Lines.Lines(); }
};
