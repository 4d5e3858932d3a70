// tarven.com on the processors before the 386, which it cannot run, and on
// a 386, in DOSBox-X: Debian's DOSBox emulates nothing older than a 386.
// Each run has a session of its own, and a session in which the emulator
// crashed is run again, a few times at most; a program that does not end
// in time fails at once.
"use strict";

const assert = require("node:assert/strict");
const { execFile } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, describe, test } = require("node:test");

const build = process.env.TARVEN_DOS_BUILD ?? path.join(__dirname, "..", "..", "..", "build", "dos");
const tarven = path.join(build, "tarven.com");
const screenDump = path.join(build, "screen_dump.com");

// The emulator crashes in about one session in twelve in which the program
// writes to its redirected output, and seldom in others; four crashes in a
// row would be more than chance.
const mostCrashes = 4;
const concurrency = Math.min(4, os.availableParallelism());
// A session takes about 1.5 s, a few more on a busy machine.
const timeLimit = 30;

function runSession(cpu, program, programArguments, limit) {
    const command = [path.join(__dirname, "session.js"), "--cpu", cpu, "--program", program,
        "--screen-dump", screenDump, "--time-limit", String(limit), "--", ...programArguments];
    return new Promise((resolve, reject) => {
        // The session keeps its own time; this is for an emulator that stops answering.
        const timeout = (limit + 30) * 1000;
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

// Runs the program until a session gets through without a crash.
async function run(t, { cpu, program, programArguments = [], limit = timeLimit }) {
    const crashes = [];
    while (crashes.length < mostCrashes) {
        const result = await runSession(cpu, program, programArguments, limit);
        if (result.crashed === undefined) {
            const reruns = crashes.length > 0 ? `, after crashes: ${crashes.join("; ")}` : "";
            t.diagnostic(`${result.seconds.toFixed(1)} s, ${result.peakMiB} MiB${reruns}`);
            return result;
        }
        crashes.push(result.crashed);
    }
    assert.fail(`the emulator crashed in ${mostCrashes} sessions in a row: ${crashes.join("; ")}`);
}

async function runToEnd(t, session) {
    const result = await run(t, session);
    if (!result.ended) {
        const what = result.started ? "the program" : "the batch file, before it started the program,";
        assert.fail(`${what} did not end within ${session.limit ?? timeLimit} s`);
    }
    return {
        errorlevel: result.errorlevel,
        output: Buffer.from(result.output, "base64").toString("latin1"),
        screen: result.screen,
        cursor: result.cursor,
    };
}

describe("tarven.com in DOSBox-X", { concurrency }, () => {
    before(() => {
        for (const file of [tarven, screenDump]) {
            assert.ok(fs.existsSync(file), `${file} is missing: run cmake --workflow --preset dos`);
        }
    });

    const tooOld = {
        errorlevel: 1,
        output: "",
        screen: ["tarven: needs a 386 or later processor"],
        // At the start of the next row: the message ended in CR LF.
        cursor: [0, 1],
    };
    for (const [article, cpu] of [["an", "8086"], ["an", "80186"], ["a", "286"]]) {
        test(`on ${article} ${cpu}, says that it needs a 386 and returns 1`, async (t) => {
            assert.deepEqual(
                await runToEnd(t, { cpu, program: tarven, programArguments: ["/s:4", "/e:2"] }),
                tooOld);
        });
    }

    test("on a 386, writes the report and returns 0", async (t) => {
        assert.deepEqual(
            await runToEnd(t, { cpu: "386", program: tarven, programArguments: ["/s:4", "/e:2"] }),
            {
                errorlevel: 0,
                output: "Sense Key 4 - \tHardware error\r\nError Code 2 - \tNo Seek Complete\r\n",
                screen: [],
                cursor: [0, 0],
            });
    });

    describe("the session itself", { concurrency }, () => {
        let folder;
        before(() => {
            folder = fs.mkdtempSync(path.join(os.tmpdir(), "old-cpu-"));
        });
        after(() => fs.rmSync(folder, { recursive: true, force: true }));

        function program(name, code) {
            const file = path.join(folder, name);
            fs.writeFileSync(file, Uint8Array.from(code));
            return file;
        }

        test("reports a program that does not end, once it has started", async (t) => {
            // JMP $, on an 8086.
            const spin = program("SPIN.COM", [0xEB, 0xFE]);
            const result = await run(t, { cpu: "8086", program: spin, limit: 5 });
            assert.deepEqual([result.ended, result.started], [false, true]);
        });

        test("reads a return code above 1 exactly", async (t) => {
            // MOV AX, 4CC8h; INT 21h: ends with return code 200.
            const exit200 = program("EXIT200.COM", [0xB8, 0xC8, 0x4C, 0xCD, 0x21]);
            assert.deepEqual(await runToEnd(t, { cpu: "8086", program: exit200 }),
                { errorlevel: 200, output: "", screen: [], cursor: [0, 0] });
        });
    });
});
