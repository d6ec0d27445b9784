// MUnit: the tool's only window, TMain, which owns the device link's state and every control.
//
// The handlers are methods named after the control and the event; the two free procedures
// ClearExchangeBuffer and ReceiveAndDecode reach the link state and the log through the global Main.
//
//   TMain::SendFrame     copy a stored frame into the exchange buffer and write it to the port
//   ClearExchangeBuffer  zero Main's exchange buffer
//   ReceiveAndDecode     receive Main's next answer and log it when it changed (see decode/decoder.h)
#pragma once

#include "link/link.h"
#include "platform/forms/forms.h"

class TMain : public TForm, public TLinkState {
 public:
  explicit TMain(TComponent* owner);

  TMemo* Memo1;

  void SendFrame(const StoredFrame& frame);
  void FormCreate(TObject* Sender);
};

extern TMain* Main;

void ClearExchangeBuffer();
void ReceiveAndDecode();
