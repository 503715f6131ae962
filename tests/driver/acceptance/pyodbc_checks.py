#!/usr/bin/python3
# The driver through pyodbc, as a Python program uses it: a join with ORDER BY fetched whole, the
# Python types of each kind of Access value, cursor.description, ? parameters of each Python type,
# the catalog calls, texts outside ASCII, the errors pyodbc raises and its default manual-commit
# connection. Every expected value comes from mdb-export and mdb-tables, not from the driver. The driver module is registered in a private odbcinst.ini.
# Usage: pyodbc_checks.py <driver module> <Access test data folder>
# Exits 77 (skipped) when this Python has no pyodbc.

import csv
import datetime
import decimal
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile

try:
    import pyodbc
except ImportError:
    print("pyodbc is not installed for " + sys.executable + ": skipped")
    sys.exit(77)

DRIVER_NAME = "Quillmar Access Driver"


def mdb_export(path, table):
    """The rows of a table as mdb-export gives them: a dict of column texts (None for NULL)."""
    out = subprocess.run(
        ["mdb-export", "-Q", "-d", "\x1f", "-R", "\x1e", "-0", "\x1d", "-b", "hex",
         "-T", "%Y-%m-%d %H:%M:%S", path, table],
        check=True, capture_output=True).stdout.decode("utf-8")
    lines = [line for line in out.split("\x1e") if line != ""]
    header = lines[0].split("\x1f")
    rows = []
    for line in lines[1:]:
        fields = [None if f == "\x1d" else f for f in line.split("\x1f")]
        rows.append(dict(zip(header, fields)))
    return header, rows


def mdb_export_csv(path, table):
    """mdb-export's own CSV, for texts that hold the separators above (no NULLs then)."""
    out = subprocess.run(["mdb-export", path, table], check=True,
                         capture_output=True).stdout.decode("utf-8")
    return list(csv.DictReader(io.StringIO(out, newline="")))


def user_tables(path):
    out = subprocess.run(["mdb-tables", "-1", path], check=True, capture_output=True)
    return [name for name in out.stdout.decode("utf-8").split("\n") if name]


def as_date(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S") if text is not None else None


def as_single(text):
    # A Single as the float it is: both sides rounded to 32 bits.
    return struct.unpack("f", struct.pack("f", float(text)))[0]


def single_of(value):
    return struct.unpack("f", struct.pack("f", value))[0]


class Checks:
    def __init__(self, nwind, unicode_file):
        self.nwind = nwind
        self.unicode_file = unicode_file
        self.failures = []

    def connect(self, path, **options):
        return pyodbc.connect("DRIVER={%s};DBQ=%s" % (DRIVER_NAME, path), **options)

    def expect(self, name, got, expected):
        if got != expected:
            self.failures.append("%s:\n  got      %r\n  expected %r" % (name, got, expected))

    def join_with_order_by(self, cursor):
        _, orders = mdb_export(self.nwind, "Orders")
        _, details = mdb_export(self.nwind, "Order Details")
        by_order = {o["OrderID"]: o for o in orders}
        expected = sorted(
            ((int(d["OrderID"]), int(d["ProductID"]), as_date(by_order[d["OrderID"]]["OrderDate"]),
              by_order[d["OrderID"]]["CustomerID"], decimal.Decimal(d["UnitPrice"]),
              int(d["Quantity"]), as_single(d["Discount"]))
             for d in details if d["OrderID"] in by_order),
            key=lambda r: (-r[0], r[1]))
        cursor.execute(
            "SELECT o.OrderID, d.ProductID, o.OrderDate, o.CustomerID, d.UnitPrice, d.Quantity, "
            "d.Discount FROM Orders AS o INNER JOIN [Order Details] AS d ON o.OrderID = d.OrderID "
            "ORDER BY o.OrderID DESC, d.ProductID")
        got = [(r[0], r[1], r[2], r[3], r[4], r[5], single_of(r[6])) for r in cursor.fetchall()]
        self.expect("join with ORDER BY: rows", got, expected)
        self.expect("join with ORDER BY: description",
                    [(d[0], d[1]) for d in cursor.description],
                    [("OrderID", int), ("ProductID", int), ("OrderDate", datetime.datetime),
                     ("CustomerID", str), ("UnitPrice", decimal.Decimal), ("Quantity", int),
                     ("Discount", float)])
        self.expect("join with ORDER BY: currency keeps four decimals",
                    {r[4].as_tuple().exponent for r in got}, {-4})

    def kinds_of_values(self, cursor):
        # Each row: a table, its key, and its columns with the Python type each arrives as and how
        # mdb-export's text of it reads as that type.
        hex_bytes = bytes.fromhex
        cases = [
            ("Products", "ProductID", [("ProductName", str, str), ("UnitPrice", decimal.Decimal,
                                                                   decimal.Decimal),
                                       ("Discontinued", bool, lambda t: t == "1"),
                                       ("UnitsInStock", int, int)]),
            ("Employees", "EmployeeID", [("BirthDate", datetime.datetime, as_date),
                                         ("Notes", str, str), ("Photo", bytes, hex_bytes)]),
            ("Categories", "CategoryID", [("Description", str, str), ("Picture", bytes,
                                                                     hex_bytes)]),
        ]
        for table, key, columns in cases:
            _, rows = mdb_export(self.nwind, table)
            names = ", ".join("[%s]" % c[0] for c in columns)
            cursor.execute("SELECT [%s], %s FROM [%s] ORDER BY [%s]" % (key, names, table, key))
            got = cursor.fetchall()
            expected = sorted(rows, key=lambda r: int(r[key]))
            self.expect("%s: row count" % table, len(got), len(expected))
            for i, (python_type, read) in enumerate((c[1], c[2]) for c in columns):
                name = columns[i][0]
                self.expect("%s.%s: type in description" % (table, name),
                            cursor.description[i + 1][1],
                            bytearray if python_type is bytes else python_type)
                values = [r[i + 1] for r in got]
                self.expect("%s.%s: Python types" % (table, name),
                            {type(v) for v in values if v is not None}, {python_type})
                self.expect("%s.%s: values" % (table, name), values,
                            [read(r[name]) if r[name] is not None else None for r in expected])

    def unicode_texts(self, cursor):
        # Its texts hold every control character.
        rows = mdb_export_csv(self.unicode_file, "Table")
        cursor.execute("SELECT ID, [Unicode] FROM [Table] ORDER BY ID")
        self.expect("unicode texts from the file", [tuple(r) for r in cursor.fetchall()],
                    sorted((int(r["ID"]), r["Unicode"]) for r in rows))
        text = "äöü € Мир 漢字 😀"
        cursor.execute("SELECT '%s' AS t, Len('Мир漢字') AS n, UCase('мир') AS u" % text)
        self.expect("unicode texts in the statement and its functions",
                    tuple(cursor.fetchone()), (text, 5, "МИР"))

    def catalog(self, cursor):
        self.expect("tables(): the user tables",
                    sorted(r.table_name for r in cursor.tables(tableType="TABLE")),
                    sorted(user_tables(self.nwind)))
        header, _ = mdb_export(self.nwind, "Orders")
        columns = cursor.columns(table="Orders").fetchall()
        self.expect("columns(): the names in order", [r.column_name for r in columns], header)
        self.expect("columns(): the date columns' type",
                    {r.data_type for r in columns if r.column_name.endswith("Date")},
                    {pyodbc.SQL_TYPE_TIMESTAMP})

    def parameters(self, cursor):
        _, products = mdb_export(self.nwind, "Products")
        _, orders = mdb_export(self.nwind, "Orders")
        january = (datetime.datetime(1995, 1, 1), datetime.date(1995, 2, 1))
        # Each row: the statement, its parameters (of each Python type pyodbc binds), and the
        # answer worked out from mdb-export's rows.
        cases = [
            ("SELECT ProductName FROM Products WHERE ProductID = ?", (3,),
             [(p["ProductName"],) for p in products if p["ProductID"] == "3"]),
            ("SELECT ProductID FROM Products WHERE ProductName = ? ORDER BY ProductID",
             ("CHAI",), [(int(p["ProductID"]),) for p in products if p["ProductName"] == "Chai"]),
            ("SELECT Count(*) FROM Orders WHERE OrderDate >= ? AND OrderDate < ?", january,
             [(sum(1 for o in orders if o["OrderDate"] is not None and
                   "1995-01-01" <= o["OrderDate"] < "1995-02-01"),)]),
            ("SELECT Count(*) FROM Products WHERE Discontinued = ?", (True,),
             [(sum(1 for p in products if p["Discontinued"] == "1"),)]),
            ("SELECT Count(*) FROM Products WHERE UnitPrice > ?", (decimal.Decimal("50.5"),),
             [(sum(1 for p in products if decimal.Decimal(p["UnitPrice"]) > 50.5),)]),
            ("SELECT ? AS t, ? AS n, ? AS b", ("Мир 漢字", None, b"\x00\x01\xff"),
             [("Мир 漢字", None, b"\x00\x01\xff")]),
        ]
        for sql, values, expected in cases:
            cursor.execute(sql, *values)
            self.expect("%s with %r" % (sql, values), [tuple(r) for r in cursor.fetchall()],
                        expected)
        try:
            cursor.execute("SELECT ProductName FROM Products WHERE ProductID = ?")
            self.failures.append("a marker without a value ran")
        except pyodbc.Error as error:
            self.expect("a marker without a value: SQLSTATE", error.args[0], "07002")

    def errors(self, cursor):
        cases = [
            ("SELEC * FROM Orders", pyodbc.ProgrammingError, "42000", "SELEC"),
            ("SELECT * FROM NoSuchTable", pyodbc.ProgrammingError, "42S02", "NoSuchTable"),
            ("SELECT NoSuchColumn FROM Orders", pyodbc.Error, None, "NoSuchColumn"),
        ]
        for sql, kind, state, named in cases:
            try:
                cursor.execute(sql)
                self.failures.append("%r ran without an error" % sql)
                continue
            except pyodbc.Error as error:
                raised = error
            self.expect("%r: exception class" % sql, isinstance(raised, kind), True)
            if state is not None:
                self.expect("%r: SQLSTATE" % sql, raised.args[0], state)
            message = raised.args[1]
            self.expect("%r: the message is the driver's and names %s" % (sql, named),
                        "[Quillmar][Access Driver]" in message and named in message, True)
        # The cursor is usable after an error.
        cursor.execute("SELECT Count(*) FROM Orders")
        self.expect("a statement after the errors", cursor.fetchone()[0],
                    len(mdb_export(self.nwind, "Orders")[1]))

    def manual_commit(self):
        # pyodbc asks for manual commit unless autocommit=True: the connection opens, queries
        # run, and commit() and rollback() succeed with nothing to do, the cursor staying open.
        _, orders = mdb_export(self.nwind, "Orders")
        ids = sorted(int(o["OrderID"]) for o in orders)
        connection = self.connect(self.nwind)
        try:
            self.expect("manual commit: autocommit", connection.autocommit, False)
            cursor = connection.cursor()
            cursor.execute("SELECT OrderID FROM Orders ORDER BY OrderID")
            first = cursor.fetchone()[0]
            connection.commit()
            second = cursor.fetchone()[0]
            connection.rollback()
            rest = [r[0] for r in cursor.fetchall()]
            self.expect("manual commit: rows across commit() and rollback()",
                        [first, second] + rest, ids)
            cursor.execute("SELECT Count(*) FROM Orders")
            self.expect("manual commit: a query after rollback()", cursor.fetchone()[0],
                        len(orders))
        finally:
            connection.close()

    def run(self):
        self.manual_commit()
        for path, checks in ((self.nwind, [self.join_with_order_by, self.kinds_of_values,
                                            self.parameters, self.catalog, self.errors]),
                             (self.unicode_file, [self.unicode_texts])):
            connection = self.connect(path, autocommit=True)
            try:
                for check in checks:
                    check(connection.cursor())
            finally:
                connection.close()


def main():
    if len(sys.argv) != 3:
        print("usage: pyodbc_checks.py <driver module> <Access test data folder>")
        return 2
    module, testdata = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="quillmar-pyodbc-") as folder:
        with open(os.path.join(folder, "odbcinst.ini"), "w") as ini:
            ini.write("[%s]\nDriver=%s\n" % (DRIVER_NAME, module))
        open(os.path.join(folder, "odbc.ini"), "w").close()
        os.environ["ODBCSYSINI"] = folder
        os.environ["ODBCINI"] = os.path.join(folder, "odbc.ini")
        files = {}
        for name in ("nwind.mdb", "testUnicodeCompV2003.mdb"):
            files[name] = os.path.join(folder, name)
            shutil.copyfile(os.path.join(testdata, name), files[name])
        checks = Checks(files["nwind.mdb"], files["testUnicodeCompV2003.mdb"])
        checks.run()
    for failure in checks.failures:
        print("FAILED " + failure)
    print("pyodbc checks: %s" % ("%d failed" % len(checks.failures) if checks.failures else "all passed"))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
