// For the writer's tests: a small data set with one record of every kind
// and a distinct value in each field.
#pragma once

#include <cstdint>

#include "oldwriter/old_data_set.h"

namespace tb::oldwriter::testing {

// Builds one data set in memory and returns it by value, so a test can alter its copy without
// touching another's. The parts refer to each other: the control header's current account 7 is the
// account's file number, and the first entry's category 5, sub 2 is the subcategory added below.
// The money fields set here share three amounts, 1234.5678, -25.5 and 1.00, so expected bytes need
// only three encodings.
inline OldDataSet SmallSet() {
    OldDataSet set;
    OldControlHeader& control = set.Control;
    control.Byte1 = 0x11;
    control.PrinterPort = 2;
    control.PrinterStartText = "\x1b@";
    control.PauseBetweenPages = 1;
    control.CurrentAccount = 7;
    control.SupportFormfeed = 1;
    control.CarriedOption = 5;
    control.FiscalYearStart = {1989, 1, 1};
    control.SecondDate = {1989, 12, 21};
    control.Byte61 = 0x61;
    control.Byte62 = 0x0E;

    // Designated initialisers must stay in the order the struct declares its fields. The two bytes
    // of 0x4647 differ, so a swapped byte order shows.
    OldAccount account{.Name = "Household",
                       .Number = "12-345",
                       .FileNumber = 7,
                       .Byte39 = 0x39,
                       .Byte40 = 0x40,
                       .Byte41 = 0x41,
                       .AccountType = 3,
                       .Byte45 = 0x45,
                       .Word46 = 0x4647,
                       .Balance = "1234.5678",
                       .CurrentRecord = 1,
                       .BottomRecord = 1,
                       .Byte64 = 0x64};
    account.Entries.push_back({.Date = {1989, 12, 1},
                               .Description = "Rent",
                               .CategoryCode = 5,
                               .CategorySub = 2,
                               .Amount = "-25.5",
                               .Balance = "1.00",
                               .Byte63 = 0x63,
                               .Byte64 = 0x64});
    // A second entry left wholly at its defaults, beside the filled one.
    account.Entries.emplace_back();
    // The account is copied in here, so entries added to the local afterwards would not reach the
    // set.
    set.Accounts.push_back(account);

    set.Categories.push_back(MainCategory(5, "Housing", 1, 0x17));
    set.Categories.push_back(SubCategory(5, 2, "Rent", 0x18, 0x19));
    // Index 1 is the subcategory, so the order of the two additions above matters.
    set.Categories[1].Summary.Amounts[0] = "1.00";
    set.Categories[1].Summary.Amounts[23] = "-25.5";
    set.SummaryTotals[1].Amounts[12] = "1234.5678";

    set.BillsHeader.BillsByte = 0xB1;
    // Runs from 1 to 24, so a shifted or dropped byte shows and none passes for zero fill.
    for (uint8_t i = 0; i < 24; ++i) set.BillsHeader.BillsBlock[i] = static_cast<uint8_t>(i + 1);
    set.Bills.push_back({.Description = "Telephone",
                         .Byte21 = 0x21,
                         .Byte22 = 0x22,
                         .DueDate = {1989, 12, 15},
                         .PayByDate = {1989, 12, 10},
                         .AmountDue = "1.00",
                         .Balance = "-25.5",
                         .Byte53 = 0x53,
                         .Byte54 = 0x54});

    // 200 is above 127: taken as a signed byte it would come back as -56.
    set.PhoneSettings = {.PhonePrintMode = 2,
                         .PhonePrintFormat = 3,
                         .EnvelopeLeftMargin = 200,
                         .EnvelopeTopMargin = 8};
    set.PhoneLabels = {.ReturnLabelCodes = "R", .MailingLabelCodes = "MM", .EnvelopeCodes = "E"};
    set.Phones.push_back({.Name = "Ann", .Address = "12 Elm St"});

    set.Reminders.push_back({.Block0 = {1989, 12, 24},
                             .Block5 = {1989, 12, 20},
                             .Byte10 = 0x10,
                             .Byte11 = 0x11,
                             .Text = "Gifts"});
    return set;
}

}  // namespace tb::oldwriter::testing
