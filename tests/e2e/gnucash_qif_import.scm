;; GnuCash's own QIF import, run without its window: the QIF file named on
;; the command line read, parsed (dates as month/day/year), its accounts
;; and categories mapped as the import assistant maps them with no saved
;; mappings, and converted into a new book in US dollars. Prints each
;; account ("account", full name, type, balance, splits) and each
;; transaction once ("transaction", then the full names of its splits'
;; accounts, sorted).
(use-modules (gnucash engine) (gnucash core-utils) (gnucash app-utils)
             (gnucash qif-import) (srfi srfi-1))

(define path (cadr (command-line)))
(define book (gnc-get-current-book))
(define currency
  (gnc-commodity-get-printname
   (gnc-commodity-table-lookup (gnc-commodity-table-get-table book)
                               (GNC-COMMODITY-NS-CURRENCY) "USD")))
(define qif (make-qif-file))
(qif-file:read-file qif path '() #f)
(let ((parsed (qif-file:parse-fields qif #f)))
  (if (qif-file:parse-fields-results parsed 'date)
      (qif-file:reparse-dates qif 'm-d-y)))
(define maps (qif-import:load-map-prefs))
(define account-info (list-ref maps 0))
(define account-map (list-ref maps 1))
(define category-map (list-ref maps 2))
(define memo-map (list-ref maps 3))
(define files (list qif))
(qif-dialog:make-account-display files account-map account-info)
(qif-dialog:make-category-display files category-map account-info)
(qif-dialog:make-memo-display files memo-map account-info)
(define new-root
  (qif-import:qif-to-gnc files account-map category-map memo-map
                         (make-hash-table) currency #\n #f))
(if (symbol? new-root)  ; 'bug or 'cancel
    (begin (format (current-error-port) "the import failed: ~a\n" new-root)
           (exit 1)))
(define root (gnc-get-current-root-account))
(gnc-account-join-children root new-root)
(gnc-account-merge-children root)

(define accounts (gnc-account-get-descendants-sorted root))
(for-each
 (lambda (account)
   (format #t "account\t~a\t~a\t~a\t~a\n" (gnc-account-get-full-name account)
           (xaccAccountTypeEnumAsString (xaccAccountGetType account))
           (exact->inexact (xaccAccountGetBalance account))
           (length (xaccAccountGetSplitList account))))
 accounts)
(define seen (make-hash-table))
(for-each
 (lambda (account)
   (for-each
    (lambda (split)
      (let ((transaction (xaccSplitGetParent split)))
        (unless (hash-ref seen (gncTransGetGUID transaction))
          (hash-set! seen (gncTransGetGUID transaction) #t)
          (format #t "transaction\t~a\n"
                  (string-join
                   (sort (map (lambda (s) (gnc-account-get-full-name (xaccSplitGetAccount s)))
                              (xaccTransGetSplitList transaction))
                         string<?)
                   "\t")))))
    (xaccAccountGetSplitList account)))
 accounts)
