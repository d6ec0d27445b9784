#include "decode/decoder.h"

#include "link/view.h"

namespace decode {

// clang-format off
const std::array<AnswerRow, 55> AnswerTable{{
    {0x11, kAnyDetail, "Включен (Idling) - 11h", false},
    {0x12, kAnyDetail, "Принятие (Accepting) - 12h", false},
    {0x13, 0x61, "Распознана купюра, канал 61, деноминация 01 (Escrow) - 13h+61h", false},
    {0x13, 0x62, "Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h", false},
    {0x13, 0x63, "Распознана купюра, канал 63, деноминация 03 (Escrow) - 13h+63h", false},
    {0x13, 0x64, "Распознана купюра, канал 64, деноминация 04 (Escrow) - 13h+64h", false},
    {0x13, 0x65, "Распознана купюра, канал 65, деноминация 05 (Escrow) - 13h+65h", false},
    {0x13, 0x66, "Распознана купюра, канал 66, деноминация 06 (Escrow) - 13h+66h", false},
    {0x13, 0x67, "Распознана купюра, канал 67, деноминация 07 (Escrow) - 13h+67h", false},
    {0x13, 0x68, "Распознана купюра, канал 68, деноминация 08 (Escrow) - 13h+68h", false},
    {0x14, kAnyDetail, "Укладка (Stacking) - 14h", false},
    {0x15, kAnyDetail, "Данные верны (Vend valid) - 15h", true},
    {0x16, kAnyDetail, "Уложена (Stacked) - 16h", false},
    {0x17, 0x71, "Возврат по ошибке вставки (Insertion error) - 17h+71h", false},
    {0x17, 0x72, "Возврат по ошибке магнитной головки (Mag error) - 17h+72h", false},
    {0x17, 0x73,
     "Возврат по ошибке купюр и т.д. (Rejection action by remaining of bills etc. (acceptor head section)) - "
     "17h+73h",
     false},
    {0x17, 0x74,
     "Возврат по ошибке компенсации / мультимедиа фактору (Compensation error/multimedia factor error) - 17h+74h",
     false},
    {0x17, 0x75, "Возврат по ошибке подачи (Conveying error) - 17h+75h", false},
    {0x17, 0x76, "Возврат по ошибке оценки деноминации (Denomination assessing error) - 17h+76h", false},
    {0x17, 0x77, "Возврат по ошибке образца фотографии 1 (Photo pattern error 1) - 17h+77h", false},
    {0x17, 0x78, "Возврат по ошибке уровня фотографии (Photo level error) - 17h+78h", false},
    {0x17, 0x79,
     "Возврат по ошибке запрещения / вставки, ошибкой наименования. В случае, если команда против escrow не "
     "передана (Return by inhibit/insertion direction, denomination error. In case a command against escrow is "
     "not transmitted) - 17h+79h",
     false},
    {0x17, 0x7A, "Незадокументированная ошибка(Undocument error) - 17h+7Ah", false},
    {0x17, 0x7B, "Возврат по ошибке действия (Operation error) - 17h+7Bh", false},
    {0x17, 0x7C,
     "Возврат по ошибке действия укладчика (Rejection action by remaining of bill and such (stacker section)) - "
     "17h+7Ch",
     false},
    {0x17, 0x7D, "Возврат по ошибке длинны (Length error) - 17h+7Dh", false},
    {0x17, 0x7E, "Возврат по ошибке образца фотографии 2 (Photo pattern error 2) - 17h+7Eh", false},
    {0x18, kAnyDetail, "Возвращение (Returning) - 18h", false},
    {0x19, kAnyDetail, "Удержание (Holding) - 19h", false},
    {0x1A, kAnyDetail, "Выключен (Inhibit) - 1Ah", false},
    {0x1B, kAnyDetail, "Инициализация (Initialize) - 1Bh", false},
    {0x40, kAnyDetail, "Подано питание (Power Up) - 40h", false},
    {0x41, kAnyDetail, "Подано питание с купюрой в приёмнике (Power up with bill in Acceptor) - 41h", false},
    {0x42, kAnyDetail, "Подано питание с купюрой в стекере (Power up with bill in Stacker) - 42h", false},
    {0x43, kAnyDetail, "Стекер полон (Stacker full) - 43h", false},
    {0x44, kAnyDetail, "Стекер открыт или удалён (Stacker open or remove) - 44h", false},
    {0x45, kAnyDetail, "Замин в приёмнике (Jam in Acceptor) - 45h", false},
    {0x46, kAnyDetail, "Замин в стекере (Jam in Stacker) - 46h", false},
    {0x47, kAnyDetail, "Пауза (Pause) - 47h", false},
    {0x48, kAnyDetail, "Взломан (Cheated) - 48h", false},
    {0x49, 0xA2, "Ошибка мотора стекера (Stock motor failure) - 49h+A2h", false},
    {0x49, 0xA5, "Ошибка по скорости мотора транспортера (Transport (feed) motor speed failure) - 49h+A5h", false},
    {0x49, 0xA6, "Ошибка мотора транспортера (Transport (feed) motor failure) - 49h+A6h", false},
    {0x49, 0xAB, "Сейф не готов (Cash box not ready) - 49h+ABh", false},
    {0x49, 0xAF, "Сканирующая головка удалена (Validator head remove) - 49h+AFh", false},
    {0x49, 0xB0, "Ошибка памяти загрузчика (BOOT ROM failure) - 49h+B0h", false},
    {0x49, 0xB1, "Ошибка внешней памяти (External ROM failure) - 49h+B1h", false},
    {0x49, 0xB2, "Ошибка памяти (ROM failure) - 49h+B2h", false},
    {0x49, 0xB3, "Ошибка записи во внешнюю память (External ROM writing failure) - 49h+B3h", false},
    {0x50, kAnyDetail, "Подтверждено (ACK) - 50h", false},
    {0x4A, kAnyDetail, "Ошибка связи (Communication error) - 4Ah", false},
    {0x4B, kAnyDetail, "Неверная команда (Invalid command) - 4Bh", false},
    {0x88, kAnyDetail, "Получение версии ПО (Getting Version) - 88h", false},
    {0x89, kAnyDetail, "Получение версии загрузчика (Getting Boot version) - 89h", false},
    {0x8A, kAnyDetail, "Получение списка купюр (Currency assign) - 8Ah", false},
}};
// clang-format on

namespace {

base::Listeners<const AnswerRow&>& Hearers() {
  static base::Listeners<const AnswerRow&> hearers;
  return hearers;
}

bool Matches(const AnswerRow& row, const LpView& answer) {
  if (row.detail == kAnyDetail)
    return answer.Has(answer::kStatusCode) && answer.At(answer::kStatusCode) == row.code;
  return answer.Has(answer::kSecondCode) && answer.At(answer::kStatusCode) == row.code &&
         answer.At(answer::kSecondCode) == row.detail;
}

void Run(TLinkState& link, TStrings& log, int depth) {
  devlink::Receive(link);
  const LpView answer(link.ExchangeBuffer);
  if (!(answer == LpView(link.PreviousAnswer))) {
    for (const AnswerRow& row : AnswerTable) {
      // Each row tests the buffer as it is now: after an acknowledgement, the nested run's answer.
      if (!Matches(row, answer)) continue;
      log.Add(row.line);
      Hearers().Notify(row);
      if (row.acknowledge && depth < kMaxAckNesting) {
        devlink::SendFrame(link, AckFrame);
        devlink::ClearBuffer(link);
        Run(link, log, depth + 1);
      }
    }
  }
  answer.CopyTo(link.PreviousAnswer);
}

}  // namespace

void ReceiveAndDecode(TLinkState& link, TStrings& log) { Run(link, log, 0); }

base::Subscription HearRows(RowHeard listener) { return Hearers().Subscribe(std::move(listener)); }

}  // namespace decode
