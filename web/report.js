// tarven's run and its answer: only what a link's report needs, so that
// the report shows as soon as the parser reaches this script; the fields'
// script follows. The fragment is outside input: it only ever becomes
// tarven's arguments, and what tarven writes shows as text, never markup.
// An engine pays for the first use of each of its built-ins, and here that
// is the report's time: so this script keeps to indexed loops and plain
// string and DOM calls, with no iterators, regular expressions or dataset.
const element = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const programName = encoder.encode("tarven");
let compiledModule = null;
// Set once tarven has run here: only then do the fields come on.
let tarvenRuns = false;

// The value of a byte that is a hex digit, either case; -1 for any other.
function hexDigitValue(byte) {
  const lower = byte | 0x20;
  if (byte >= 0x30 && byte <= 0x39) {
    return byte - 0x30;
  }
  return lower >= 0x61 && lower <= 0x66 ? lower - 0x61 + 10 : -1;
}

// %XX becomes byte XX, as URLs decode; everything else its UTF-8 bytes.
function percentDecode(text) {
  const input = encoder.encode(text);
  const out = [];
  for (let at = 0; at < input.length; ++at) {
    const high = hexDigitValue(input[at + 1]), low = hexDigitValue(input[at + 2]);
    if (input[at] === 0x25 && high >= 0 && low >= 0) {
      out.push(16 * high + low);
      at += 2;
    } else {
      out.push(input[at]);
    }
  }
  return new Uint8Array(out);
}

// Splits a command line as DOS splits a command tail: at blanks and tabs;
// a pair of double quotes keeps blanks within one argument, and is itself
// dropped.
function splitCommandLine(line) {
  const isBlank = (byte) => byte === 0x20 || byte === 0x09;
  const args = [];
  let at = 0;
  while (at < line.length) {
    if (isBlank(line[at])) {
      ++at;
      continue;
    }
    const arg = [];
    let quoted = false;
    for (; at < line.length && (quoted || !isBlank(line[at])); ++at) {
      if (line[at] === 0x22) {
        quoted = !quoted;
      } else {
        arg.push(line[at]);
      }
    }
    args.push(new Uint8Array(arg));
  }
  return args;
}

const hexDigits = (number) => number.toString(16).toUpperCase().padStart(2, "0");
const hexByte = (number) => "0x" + hexDigits(number);

// The number that a line of tarven's report gives in decimal digits after
// its label; NaN for a line without them, as for a negative number, which
// has no hex form to convert to.
function numberAfter(label, line) {
  const first = line.charCodeAt(label.length);
  return line.startsWith(label) && first >= 0x30 && first <= 0x39
             ? parseInt(line.slice(label.length), 10)
             : NaN;
}

// tarven's report gives its numbers in decimal, the BIOS, the logs and the
// tables in hex: the answer says both, so that tarven's "Error Code 17" is
// not taken for 0x17, and a decimal typed for hex shows as what it was read
// as.
function conversionOf(stdout, qualifier) {
  const lines = stdout.split("\n");
  const key = numberAfter("Sense Key ", lines[0]);
  const code = numberAfter("Error Code ", lines[1] ?? "");
  if (Number.isNaN(key) || Number.isNaN(code)) {
    return "";
  }
  const bios = key <= 15 && code <= 255 ? `BIOS code ${hexDigits(key)}${hexDigits(code)}: ` : "";
  return `${bios}Sense Key ${hexByte(key)} = ${key}, Error Code ${hexByte(code)} = ${code}` +
         qualifier;
}

// "Decoded" only where the tables give a meaning; their fallbacks mean that
// the code is none of the standard's.
function outcomeOf(stdout, status) {
  if (status !== "0") {
    return "Not decoded";
  }
  const outcome = element("outcome");
  const unknown = outcome.getAttribute("data-unknown");
  const lines = stdout.split("\n");
  const keyText = lines[0].split("\t")[1], codeText = lines[1].split("\t")[1];
  const fallback = keyText === unknown || codeText === unknown ||
                   codeText === outcome.getAttribute("data-vendor-unique");
  return fallback ? "No standard meaning: the device maker's own code" : "Decoded";
}

// Only a change is written, so that a screen reader hears each answer
// once. Tells whether it was one.
function showResult(stdout, stderr, status, qualifier = "") {
  const conversion = conversionOf(stdout, qualifier);
  if (element("status").textContent === status && element("stdout").textContent === stdout &&
      element("stderr").textContent === stderr &&
      element("conversion").textContent === conversion) {
    return false;
  }
  element("stdout").textContent = stdout;
  element("stderr").textContent = stderr;
  element("status").textContent = status;
  element("conversion").textContent = conversion;
  element("outcome-words").textContent = outcomeOf(stdout, status);
  element("waiting").hidden = status !== "";
  element("stdout").hidden = stdout === "";
  element("misuse").hidden = stderr === "";
  element("outcome").hidden = status === "";
  return true;
}

// Runs tarven on the bytes of a command line and shows its answer; tells
// whether the answer changed.
function showTarvenOn(line, qualifier) {
  const args = splitCommandLine(line);
  args.unshift(programName);
  const result = runWasiProgram(compiledModule, args);
  return showResult(decoder.decode(result.stdout), decoder.decode(result.stderr),
                    String(result.status), qualifier);
}

// The module, in base64: decoded by the engine itself where it can (not
// Safari before 18.2), as that takes a fraction of the time.
function moduleBytes(text) {
  if (typeof Uint8Array.fromBase64 === "function") {
    return Uint8Array.fromBase64(text);
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let at = 0; at < binary.length; ++at) {
    bytes[at] = binary.charCodeAt(at);
  }
  return bytes;
}

// Without WebAssembly the note that says so stays, and the fields off. An
// engine may refuse WebAssembly only as a module starts or runs, so the
// page counts on tarven once it has run: on the link, if there is one.
function runAtOpen() {
  if (typeof WebAssembly !== "object") {
    return;
  }
  compiledModule = new WebAssembly.Module(moduleBytes(element("module").textContent));
  if (location.hash !== "") {
    showTarvenOn(percentDecode(location.hash.slice(1)));
  } else {
    runWasiProgram(compiledModule, [programName]);
  }
  element("unavailable").hidden = true;
  element("result").hidden = false;
  tarvenRuns = true;
}

// At once, as the parser reaches this script: a link's report needs
// nothing of the page below it, and shows before the tables are parsed.
runAtOpen();
