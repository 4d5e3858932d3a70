// tarven.com in DOSBox-X, on an 8086, an 80186, a 286 and a 386: Debian's
// DOSBox emulates nothing older than a 386. On each processor one session
// runs every case, one after another from a batch file; a session in which
// the emulator crashed is run again, a few times at most, and a program
// that does not end in time fails its case at once.
"use strict";

const assert = require("node:assert/strict");
const { execFile, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, describe, test } = require("node:test");

const build = process.env.TARVEN_DOS_BUILD ?? path.join(__dirname, "..", "..", "..", "build", "dos");
const tarven = path.join(build, "tarven.com");
const screenDump = path.join(build, "screen_dump.com");
const golden = path.join(__dirname, "..", "..", "golden");

// The emulator crashes now and then: in up to one session in six on a busy
// machine, as often in a session of one case as in one of six, however
// often the session reads its files (9 of 80 sessions, five at a time,
// with 3 copies of the DOS legs beside them on 15 cores). Four in a row
// happened once on a busier machine; eight would be more than chance.
const mostCrashes = 8;
const concurrency = Math.min(5, os.availableParallelism());
// A session takes about 1.5 s, many more on a busy machine, most of them
// before the first case; a step of the batch file a fraction of a second.
// The limits are on the batch file's progress (see session.js): the start
// of its first case, and then each step after the one before.
const startLimit = 60;
const timeLimit = 30;

// The texts that the end-to-end tests hold the program to.
const usage = fs.readFileSync(path.join(golden, "usage.txt"), "latin1");
const tableRows = fs.readFileSync(path.join(golden, "sense_tables.tsv"), "latin1").split("\n");

function tableText(...fields) {
    const start = `${fields.join("\t")}\t`;
    const row = tableRows.find((line) => line.startsWith(start));
    assert.ok(row !== undefined, `the golden tables have no row ${fields.join(" ")}`);
    return row.slice(start.length);
}

function report(key, code, qualifier = 0) {
    return `Sense Key ${key} - \t${tableText("key", key)}\r\n`
        + `Error Code ${code} - \t${tableText("code", code, qualifier)}\r\n`;
}

// The console after the program wrote these lines, each ending in a line
// end, on a cleared 80x25 screen: once the cursor would leave the last row,
// the screen scrolls. The lines are narrower than the screen.
function onScreen(text) {
    const lines = text === "" ? [] : text.replace(/\n$/, "").split("\n");
    const rows = 25;
    const screen = lines.slice(Math.max(0, lines.length - (rows - 1)));
    const cursor = [0, screen.length];
    while (screen.length > 0 && screen[screen.length - 1] === "") {
        screen.pop();
    }
    return { screen, cursor };
}

// The bytes left free in the last cluster of the file that the full disk's
// case appends to: fewer than the report, and none of its line ends.
const roomOnFullDisk = 12;

// On every processor, as on the host.
const cases = [
    { does: "writes the report and returns 0", line: "/s:4 /e:2", errorlevel: 0,
        output: report(4, 2), console: "" },
    { does: "writes the report's longest line", line: "/s:3 /e:17 /q:4", errorlevel: 0,
        output: report(3, 17, 4), console: "" },
    { does: "asks for /s and /e and shows the usage, given no arguments", line: "", errorlevel: 1,
        output: "", console: `You must supply the /s and /e options\n${usage}` },
    { does: "refuses an argument without a slash", line: "s:4 /e:2", errorlevel: 1,
        output: "", console: "Illegal command line option\n" },
    { does: "shows the usage alone for a malformed option", line: "/x:1 /e:2", errorlevel: 1,
        output: "", console: usage },
    // On a full disk DOSBox-X gives a new file a count of 0 for its first
    // write; appended to a file whose last cluster fills up, the output gets
    // the short count that DOS gives for a full disk, and keeps what fitted.
    { does: "says that the disk is full, keeping what fitted", line: "/s:4 /e:2 >> A:\\1.TXT",
        errorlevel: 1, output: report(4, 2).slice(0, roomOnFullDisk),
        console: "tarven: write error: Disk full\n" },
];

// mkfs.fat is in sbin, which a user's PATH may leave out.
function tool(name) {
    const folders = [...(process.env.PATH ?? "").split(path.delimiter), "/usr/sbin", "/sbin"];
    const found = folders.find((folder) => folder !== "" && fs.existsSync(path.join(folder, name)));
    assert.ok(found !== undefined, `${name} is missing: install dosfstools and mtools`);
    return path.join(found, name);
}

// A 160 KB FAT12 floppy image with no free cluster but the room left in the
// last cluster of 1.TXT.
class FullFloppy {
    constructor(folder, room) {
        this.folder = folder;
        this.image = path.join(folder, "FULL.IMG");
        this.mcopy = tool("mcopy");
        // A single-sided 5.25-inch floppy, which DOSBox-X knows by its size.
        execFileSync(tool("mkfs.fat"), ["-C", "-F", "12", "-g", "1/8", "-M", "0xFE", "-s", "1",
            "-r", "64", "-D", "0", this.image, "160"], { stdio: "ignore" });
        const boot = fs.readFileSync(this.image).subarray(0, 512);
        const sector = boot.readUInt16LE(11);
        const cluster = sector * boot[13];
        const rootSectors = Math.ceil((boot.readUInt16LE(17) * 32) / sector);
        const dataSectors = boot.readUInt16LE(19) - boot.readUInt16LE(14)
            - boot[16] * boot.readUInt16LE(22) - rootSectors;
        const clusters = Math.floor(dataSectors / boot[13]);
        this.original = "x".repeat(cluster - room);
        const staging = fs.mkdtempSync(path.join(folder, "floppy-"));
        fs.writeFileSync(path.join(staging, "1.TXT"), this.original);
        fs.writeFileSync(path.join(staging, "FILLER.BIN"), Buffer.alloc((clusters - 1) * cluster));
        execFileSync(this.mcopy, ["-i", this.image, path.join(staging, "1.TXT"),
            path.join(staging, "FILLER.BIN"), "::"]);
    }

    // What a session appended to 1.TXT, once the file is seen to begin
    // with what it held.
    appended(image) {
        const copy = fs.mkdtempSync(path.join(this.folder, "after-"));
        const file = path.join(copy, "FULL.IMG");
        fs.writeFileSync(file, Buffer.from(image, "base64"));
        const written = execFileSync(this.mcopy, ["-i", file, "::1.TXT", "-"]).toString("latin1");
        assert.ok(written.startsWith(this.original), `1.TXT lost what it held: ${JSON.stringify(written)}`);
        return written.slice(this.original.length);
    }
}

function runSession(cpu, program, commandLines, floppy, limit) {
    const command = [path.join(__dirname, "session.js"), "--cpu", cpu, "--program", program,
        "--screen-dump", screenDump, "--start-limit", String(startLimit),
        "--time-limit", String(limit),
        ...(floppy === undefined ? [] : ["--floppy", floppy.image]), "--", ...commandLines];
    return new Promise((resolve, reject) => {
        // The session keeps its own time, over the start and each case's two
        // steps and the last; this is for an emulator that stops answering.
        const timeout = (startLimit + (2 * commandLines.length + 1) * limit + 30) * 1000;
        execFile(process.execPath, command, { timeout }, (error, stdout, stderr) => {
            if (error?.killed) {
                reject(new Error(`session.js did not end within ${timeout / 1000} s`));
            } else if (error) {
                reject(new Error(`session.js failed (${error.code}): ${stderr.slice(-2000)}`));
            } else {
                // The emulator may print lines of its own before the result.
                resolve(JSON.parse(stdout.trimEnd().split("\n").at(-1)));
            }
        });
    });
}

// Runs the cases until a session gets through without a crash, and gives
// each case's result with its output as text: from the floppy for a case
// that wrote there.
async function run(t, { cpu, program, commandLines, floppy, limit = timeLimit }) {
    const crashes = [];
    while (crashes.length < mostCrashes) {
        const result = await runSession(cpu, program, commandLines, floppy, limit);
        if (result.crashed === undefined) {
            const reruns = crashes.length > 0 ? `, after crashes: ${crashes.join("; ")}` : "";
            t.diagnostic(`${result.seconds.toFixed(1)} s, the first case started after`
                + ` ${result.startSeconds.toFixed(1)} s, the slowest step`
                + ` ${result.slowestStep.toFixed(1)} s, ${result.peakMiB} MiB${reruns}`);
            return result.cases.map((outcome) => {
                if (!outcome.ended) {
                    return outcome;
                }
                const output = outcome.output === undefined ? floppy.appended(result.floppy)
                    : Buffer.from(outcome.output, "base64").toString("latin1");
                return { ...outcome, output };
            });
        }
        crashes.push(result.crashed);
    }
    assert.fail(`the emulator crashed in ${mostCrashes} sessions in a row: ${crashes.join("; ")}`);
}

function assertEnded(outcomes, index, limit = timeLimit) {
    const outcome = outcomes[index];
    if (outcome.ended) {
        return;
    }
    const stuck = outcomes.findIndex((other) => !other.ended);
    if (outcome.started) {
        assert.fail(`the program did not end within ${limit} s of its start`);
    } else if (stuck < index && outcomes[stuck].started) {
        assert.fail(`not run: the program did not end in case ${stuck + 1}`);
    }
    assert.fail(`the batch file did not start the program: it took over ${limit} s for a step,`
        + ` or over ${startLimit} s for its first`);
}

describe("tarven.com in DOSBox-X", { concurrency }, () => {
    let folder;
    let floppy;
    before(() => {
        for (const file of [tarven, screenDump]) {
            assert.ok(fs.existsSync(file), `${file} is missing: run cmake --workflow --preset dos`);
        }
        folder = fs.mkdtempSync(path.join(os.tmpdir(), "old-cpu-"));
        floppy = new FullFloppy(folder, roomOnFullDisk);
    });
    after(() => fs.rmSync(folder, { recursive: true, force: true }));

    for (const [article, cpu] of [["an", "8086"], ["an", "80186"], ["a", "286"], ["a", "386"]]) {
        test(`on ${article} ${cpu}`, async (t) => {
            const outcomes = await run(t, {
                cpu, program: tarven, commandLines: cases.map(({ line }) => line), floppy,
            });
            for (const [index, { does, line, errorlevel, output, console }] of cases.entries()) {
                await t.test(`${does} (${line === "" ? "no arguments" : line})`, () => {
                    assertEnded(outcomes, index);
                    assert.deepEqual(outcomes[index],
                        { ended: true, errorlevel, output, ...onScreen(console) });
                });
            }
        });
    }

    test("the session itself", async (t) => {
        // Loops (JNE $) when its command tail holds anything, else ends with
        // return code 200; an 8086 runs it.
        const program = path.join(folder, "EXIT200.COM");
        fs.writeFileSync(program, Uint8Array.from([
            0x80, 0x3E, 0x80, 0x00, 0x00, 0x75, 0xFE, 0xB8, 0xC8, 0x4C, 0xCD, 0x21]));
        const limit = 5;
        const outcomes = await run(t, { cpu: "8086", program, commandLines: ["", "spin", ""], limit });
        await t.test("reads a return code above 1 exactly", () => {
            assert.deepEqual(outcomes[0],
                { ended: true, errorlevel: 200, output: "", screen: [], cursor: [0, 0] });
        });
        await t.test("reports a program that does not end, once it has started, and runs no case after it", () => {
            assert.deepEqual(outcomes.slice(1),
                [{ ended: false, started: true }, { ended: false, started: false }]);
            assert.throws(() => assertEnded(outcomes, 1, limit), /did not end within 5 s of its start/);
            assert.throws(() => assertEnded(outcomes, 2, limit), /not run: .* in case 2/);
        });
    });
});
