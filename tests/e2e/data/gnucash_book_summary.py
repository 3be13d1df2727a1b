# A GnuCash book as GnuCash's own engine sees it; run with the Python that
# GnuCash's bindings were built for (Debian's /usr/bin/python3).
#   summary BOOK  opens the book read-only and prints, tab-separated:
#     account FULL-NAME TYPE DESCRIPTION CODE PLACEHOLDER OPENING BALANCE SPLITS
#       (TYPE GnuCash's number for it, BALANCE an exact fraction "num/denom")
#     transaction CURRENCY SPLITS BALANCED DESCRIPTION SPLIT...
#       (each SPLIT "ACCOUNT-FULL-NAME|MEMO")
#   new BOOK      makes an empty SQLite book with GnuCash's engine
#   schema BOOK   prints the book's tables, indexes and version rows
import sqlite3
import sys

mode, path = sys.argv[1], sys.argv[2]

if mode == "schema":
    db = sqlite3.connect(path)
    for row in sorted(db.execute("SELECT type, name, tbl_name, sql FROM sqlite_master")):
        print("\t".join(str(field) for field in row))
    for row in sorted(db.execute("SELECT table_name, table_version FROM versions")):
        print("version\t%s\t%d" % row)
    sys.exit(0)

from gnucash import Session, SessionOpenMode

if mode == "new":
    try:
        Session("sqlite3://" + path, SessionOpenMode.SESSION_NEW_STORE).end()
    except Exception:
        pass  # GnuCash 4 reports the book it has just written as written twice
    sys.exit(0)

session = Session("sqlite3://" + path, SessionOpenMode.SESSION_READ_ONLY)
try:
    transactions = {}
    for account in session.book.get_root_account().get_descendants():
        balance = account.GetBalance()
        splits = account.GetSplitList()
        print("\t".join(["account", account.get_full_name(), str(account.GetType()),
                         account.GetDescription() or "", account.GetCode() or "",
                         str(int(account.GetPlaceholder())),
                         str(int(account.GetIsOpeningBalance())),
                         "%d/%d" % (balance.num(), balance.denom()), str(len(splits))]))
        for split in splits:
            transaction = split.GetParent()
            transactions[transaction.GetGUID().to_string()] = transaction
    for guid in sorted(transactions):
        transaction = transactions[guid]
        splits = ["%s|%s" % (split.GetAccount().get_full_name(), split.GetMemo() or "")
                  for split in transaction.GetSplitList()]
        print("\t".join(["transaction", transaction.GetCurrency().get_mnemonic(),
                         str(len(splits)), str(int(transaction.IsBalanced())),
                         transaction.GetDescription()] + splits))
finally:
    session.end()
