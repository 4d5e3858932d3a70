"""How the page reads what is typed, as the README says it does (its section
"In a web browser"), written apart from fields.js so that the page is held
to what users are told: a number field takes hex digits, or hex digits
after 0x or before h, and plain decimal digits as decimal once "My numbers
are decimal" is ticked; a sense key is 0 to 15, an error code and a
qualifier 0 to 255, and a minus sign makes a number out of range; the BIOS
field takes four hex digits, bare, after 0x or before h, the first two of
them the sense key; the tables' search takes a BIOS code, a number in the
same forms, plain digits as both hex and decimal, and words. From these
rules come the typed cases at every edge of each class of characters."""

DECIMAL = "0123456789"
HEX = DECIMAL + "abcdefABCDEF"
# The first and last character of each class (0-9, A-F, a-f) and their
# neighbours in ASCII, which a class one character too wide or too narrow
# takes or refuses.
EDGES = "/09:@AFG`afg"

NOT_A_NUMBER = "Not a number:"
OUT_OF_RANGE = "Out of range:"
NOT_A_BIOS_CODE = "Not a BIOS code:"

NUMBER_FIELDS = {"key": ("/s:", 15), "code": ("/e:", 255), "qualifier": ("/q:", 255)}

# The forms of a number: as the BIOS shows it, after 0x, before h.
FORMS = {"plain": lambda digits: digits, "0x": lambda digits: "0x" + digits,
         "h": lambda digits: digits + "h"}

# Text before or after a number, or a form written twice.
JUNK = ["x4", "4x", "4:", ":4", "11hx", "0x11h", "x11h", "h11", "11hh", "0x0x4", "00x4", "-4",
        "4-", "0x-4", "4 4"]
BIOS_JUNK = ["x0402", "0402x", "0402:", "0402hx", "0x0402h", "h0402", "0402hh", "0x0x0402",
             "00x0402", "040", "04020", "-0402", "04 02", "1000", "0x1000", "1000h"]


def only(text, characters):
    return text != "" and all(c in characters for c in text)


def hex_forms(text):
    """What stands between 0x and the end, and between the start and h."""
    return [body for body, marked in ((text[2:], text[:2].lower() == "0x"),
                                      (text[:-1], text[-1:].lower() == "h")) if marked]


def number(text, plain_is_decimal):
    """The number that the text is, or None."""
    for body in hex_forms(text):
        if only(body, HEX):
            return int(body, 16)
    if plain_is_decimal:
        return int(text) if only(text, DECIMAL) else None
    return int(text, 16) if only(text, HEX) else None


def field_reading(field, typed, plain_is_decimal):
    """The field's option, or the start of its message."""
    option, largest = NUMBER_FIELDS[field]
    text = typed.strip()
    value = number(text, plain_is_decimal)
    if value is not None and value <= largest:
        return option + str(value)
    if value is not None or (text.startswith("-") and number(text[1:], plain_is_decimal)
                             is not None):
        return OUT_OF_RANGE
    return NOT_A_NUMBER


def bios_numbers(text):
    """The sense key and the error code that a BIOS code gives, or None."""
    for digits in (text, *hex_forms(text)):
        if len(digits) == 4 and only(digits, HEX):
            return int(digits[:2], 16), int(digits[2:], 16)
    return None


def bios_reading(typed):
    """The command line that the BIOS code makes, or the start of its
    message."""
    numbers = bios_numbers(typed.strip())
    if numbers is None:
        return NOT_A_BIOS_CODE
    key, code = numbers
    return OUT_OF_RANGE if key > 15 else f"/s:{key} /e:{code}"


def expected(typed, plain_is_decimal):
    """The command line that the typed fields make, and each field's
    message (empty where it has none): a command line only once every
    field is good."""
    if "bios" in typed:
        reading = bios_reading(typed["bios"])
        if reading.startswith("/"):
            return reading, {}
        return "", {"bios": reading}
    readings = {field: field_reading(field, text, plain_is_decimal)
                for field, text in typed.items()}
    messages = {field: reading for field, reading in readings.items()
                if not reading.startswith("/")}
    if messages:
        return "", messages
    return " ".join(readings[field] for field in NUMBER_FIELDS if field in readings), {}


def typed_cases():
    """(typed, plain is decimal, command line, messages): each edge
    character in each form, decimal or not, in every field; in the number
    fields alone, at the start of two digits and at their end, each
    field's value no more than its range; and junk around a number."""
    cases = []
    for plain_is_decimal in (False, True):
        for form in FORMS.values():
            for edge in EDGES:
                cases.append(({"key": form(edge), "code": form("0" + edge),
                               "qualifier": form(edge + "0")}, plain_is_decimal))
        for junk in JUNK:
            cases.append(({field: junk for field in NUMBER_FIELDS}, plain_is_decimal))
    for form in FORMS.values():
        for edge in EDGES:
            cases.append(({"bios": form("0" + edge + "1" + edge)}, False))
    # Decimal is for the number fields: the BIOS's digits stay hex.
    for edge in EDGES:
        cases.append(({"bios": "0" + edge + "1" + edge}, True))
    cases += [({"bios": junk}, False) for junk in BIOS_JUNK]
    return [(typed, plain_is_decimal, *expected(typed, plain_is_decimal))
            for typed, plain_is_decimal in cases]


def search_matches(query, table, row_number, text):
    """Whether the search shows a row, given its table ("sense-keys" or
    "error-codes"), its number (the sense key's or the error code's) and
    its text. A BIOS code finds its sense key and its error code."""
    query = query.strip()
    if query == "":
        return True
    by_words = all(word in text.lower() for word in query.lower().split())
    # Hex digits with a letter are a number and words at once.
    with_letter = only(query, HEX) and not only(query, DECIMAL)
    bios = bios_numbers(query)
    if bios is not None:
        return row_number == bios[0 if table == "sense-keys" else 1] or (with_letter and by_words)
    for body in hex_forms(query):
        if only(body, HEX):
            return row_number == int(body, 16)
    if only(query, DECIMAL):
        return row_number in (int(query, 16), int(query))
    return by_words or (only(query, HEX) and row_number == int(query, 16))


# Single letters at the hex letters' edges, words of hex letters, the h
# form with a letter or two, the edge characters in each form, and BIOS
# codes at the edges too.
SEARCHES = [*"abcdefgAFG", "add", "bad", "face", "Bad", "bh", "Bh", "ch", "fh", "0fh", "ffh",
            "gh", "1gh", "0x0f", "0x0g", "0x", "h", *EDGES, "0:", ":1", "0x:", "1:h", "09", "9h",
            "0f1f", "0x0F1F", "0a1ah", "0:1:", "0g1g", "0x0:11", "0311hh"]
