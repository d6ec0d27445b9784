#include "ui/MUnit.h"

#include "decode/decoder.h"

TMain* Main = nullptr;

TMain::TMain(TComponent* owner) : TForm(owner), TLinkState{} {
  Memo1 = new TMemo(this);
  FormCreate(this);
}

void TMain::SendFrame(const StoredFrame& frame) { devlink::SendFrame(*this, frame); }

void TMain::FormCreate(TObject*) { Connected = false; }

void ClearExchangeBuffer() { devlink::ClearBuffer(*Main); }

void ReceiveAndDecode() { decode::ReceiveAndDecode(*Main, Main->Memo1->Lines); }
