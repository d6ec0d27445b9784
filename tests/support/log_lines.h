// Test kit: the log lines the tests expect, in Russian with the English term and the codes, written here
// once and on their own: an oracle for the tool's answer table, never read from it (a decoder test
// checks that each of these is the line the tool logs for its answer).
//
//   kAll          every line, with the status code and the second byte that select it
//   For           the line for a code, or for a code and its second byte; "" when there is none
//   Escrow        the escrow line of channel 1 to 8; Reject the reject line of a reason 71h to 7Eh
//   kIdling, ...  the lines the tests name
#pragma once

#include <cstdint>
#include <string>

namespace logline {

constexpr int kAny = -1;  // the line does not depend on the second byte

struct Expected {
  std::uint8_t code;
  int detail;  // the second byte, or kAny
  const char* line;
};

// clang-format off
inline constexpr Expected kAll[] = {
    {0x11, kAny, "Включен (Idling) - 11h"},
    {0x12, kAny, "Принятие (Accepting) - 12h"},
    {0x13, 0x61, "Распознана купюра, канал 61, деноминация 01 (Escrow) - 13h+61h"},
    {0x13, 0x62, "Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h"},
    {0x13, 0x63, "Распознана купюра, канал 63, деноминация 03 (Escrow) - 13h+63h"},
    {0x13, 0x64, "Распознана купюра, канал 64, деноминация 04 (Escrow) - 13h+64h"},
    {0x13, 0x65, "Распознана купюра, канал 65, деноминация 05 (Escrow) - 13h+65h"},
    {0x13, 0x66, "Распознана купюра, канал 66, деноминация 06 (Escrow) - 13h+66h"},
    {0x13, 0x67, "Распознана купюра, канал 67, деноминация 07 (Escrow) - 13h+67h"},
    {0x13, 0x68, "Распознана купюра, канал 68, деноминация 08 (Escrow) - 13h+68h"},
    {0x14, kAny, "Укладка (Stacking) - 14h"},
    {0x15, kAny, "Данные верны (Vend valid) - 15h"},
    {0x16, kAny, "Уложена (Stacked) - 16h"},
    {0x17, 0x71, "Возврат по ошибке вставки (Insertion error) - 17h+71h"},
    {0x17, 0x72, "Возврат по ошибке магнитной головки (Mag error) - 17h+72h"},
    {0x17, 0x73, "Возврат по ошибке купюр и т.д. (Rejection action by remaining of bills etc. (acceptor head section)) - 17h+73h"},
    {0x17, 0x74, "Возврат по ошибке компенсации / мультимедиа фактору (Compensation error/multimedia factor error) - 17h+74h"},
    {0x17, 0x75, "Возврат по ошибке подачи (Conveying error) - 17h+75h"},
    {0x17, 0x76, "Возврат по ошибке оценки деноминации (Denomination assessing error) - 17h+76h"},
    {0x17, 0x77, "Возврат по ошибке образца фотографии 1 (Photo pattern error 1) - 17h+77h"},
    {0x17, 0x78, "Возврат по ошибке уровня фотографии (Photo level error) - 17h+78h"},
    {0x17, 0x79, "Возврат по ошибке запрещения / вставки, ошибкой наименования. В случае, если команда против escrow не передана (Return by inhibit/insertion direction, denomination error. In case a command against escrow is not transmitted) - 17h+79h"},
    {0x17, 0x7A, "Незадокументированная ошибка(Undocument error) - 17h+7Ah"},
    {0x17, 0x7B, "Возврат по ошибке действия (Operation error) - 17h+7Bh"},
    {0x17, 0x7C, "Возврат по ошибке действия укладчика (Rejection action by remaining of bill and such (stacker section)) - 17h+7Ch"},
    {0x17, 0x7D, "Возврат по ошибке длинны (Length error) - 17h+7Dh"},
    {0x17, 0x7E, "Возврат по ошибке образца фотографии 2 (Photo pattern error 2) - 17h+7Eh"},
    {0x18, kAny, "Возвращение (Returning) - 18h"},
    {0x19, kAny, "Удержание (Holding) - 19h"},
    {0x1A, kAny, "Выключен (Inhibit) - 1Ah"},
    {0x1B, kAny, "Инициализация (Initialize) - 1Bh"},
    {0x40, kAny, "Подано питание (Power Up) - 40h"},
    {0x41, kAny, "Подано питание с купюрой в приёмнике (Power up with bill in Acceptor) - 41h"},
    {0x42, kAny, "Подано питание с купюрой в стекере (Power up with bill in Stacker) - 42h"},
    {0x43, kAny, "Стекер полон (Stacker full) - 43h"},
    {0x44, kAny, "Стекер открыт или удалён (Stacker open or remove) - 44h"},
    {0x45, kAny, "Замин в приёмнике (Jam in Acceptor) - 45h"},
    {0x46, kAny, "Замин в стекере (Jam in Stacker) - 46h"},
    {0x47, kAny, "Пауза (Pause) - 47h"},
    {0x48, kAny, "Взломан (Cheated) - 48h"},
    {0x49, 0xA2, "Ошибка мотора стекера (Stock motor failure) - 49h+A2h"},
    {0x49, 0xA5, "Ошибка по скорости мотора транспортера (Transport (feed) motor speed failure) - 49h+A5h"},
    {0x49, 0xA6, "Ошибка мотора транспортера (Transport (feed) motor failure) - 49h+A6h"},
    {0x49, 0xAB, "Сейф не готов (Cash box not ready) - 49h+ABh"},
    {0x49, 0xAF, "Сканирующая головка удалена (Validator head remove) - 49h+AFh"},
    {0x49, 0xB0, "Ошибка памяти загрузчика (BOOT ROM failure) - 49h+B0h"},
    {0x49, 0xB1, "Ошибка внешней памяти (External ROM failure) - 49h+B1h"},
    {0x49, 0xB2, "Ошибка памяти (ROM failure) - 49h+B2h"},
    {0x49, 0xB3, "Ошибка записи во внешнюю память (External ROM writing failure) - 49h+B3h"},
    {0x50, kAny, "Подтверждено (ACK) - 50h"},
    {0x4A, kAny, "Ошибка связи (Communication error) - 4Ah"},
    {0x4B, kAny, "Неверная команда (Invalid command) - 4Bh"},
    {0x88, kAny, "Получение версии ПО (Getting Version) - 88h"},
    {0x89, kAny, "Получение версии загрузчика (Getting Boot version) - 89h"},
    {0x8A, kAny, "Получение списка купюр (Currency assign) - 8Ah"},
};
// clang-format on

inline std::string For(std::uint8_t code, int detail = kAny) {
  for (const Expected& e : kAll)
    if (e.code == code && (e.detail == detail || e.detail == kAny)) return e.line;
  return "";
}
inline std::string Escrow(int channel) { return For(0x13, 0x60 + channel); }
inline std::string Reject(std::uint8_t reason) { return For(0x17, reason); }

inline const std::string kIdling = For(0x11);
inline const std::string kAccepting = For(0x12);
inline const std::string kStacking = For(0x14);
inline const std::string kVendValid = For(0x15);
inline const std::string kStacked = For(0x16);
inline const std::string kReturning = For(0x18);
inline const std::string kInhibit = For(0x1A);
inline const std::string kPowerUp = For(0x40);
inline const std::string kAck = For(0x50);
inline const std::string kCurrencyAssign = For(0x8A);

}  // namespace logline
