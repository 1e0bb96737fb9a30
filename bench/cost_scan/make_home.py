#!/usr/bin/env python3
"""Writes a synthetic home folder of Claude and Codex transcript logs for
cost_scan_bench: about --megabytes of logs over --files files, sizes spread
like real use (many short sessions, a few long ones), lines shaped like the
agents' own (tool results, assistant messages with usage, Codex token counts).

    bench/cost_scan/make_home.py /tmp/cost-home --megabytes 250 --files 10000
    HOME=/tmp/cost-home build/release/bench/cost_scan_bench
"""
import argparse
import json
import os
import random
import uuid
from datetime import datetime, timedelta, timezone

WORDS = ("the function returns a value when the file is read and the test passes "
         "refactor module build error fix line parser index scan token model").split()


def prose(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def stamp(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S.") + f"{t.microsecond // 1000:03d}Z"


def claude_lines(rng, target, cwd, session, start):
    t = start
    model = rng.choice(["claude-sonnet-4-5-20250929", "claude-opus-4-1-20250805", "claude-haiku-4-5-20251001"])
    size = 0
    parent = None
    while size < target:
        t += timedelta(seconds=rng.randint(1, 40))
        uid = str(uuid.UUID(int=rng.getrandbits(128)))
        if rng.random() < 0.45:
            # A user turn or a tool result, sometimes large.
            if rng.random() < 0.6:
                content = [{"tool_use_id": "toolu_" + uid[:20], "type": "tool_result",
                            "content": prose(rng, int(rng.lognormvariate(5.5, 1.3)))}]
            else:
                content = prose(rng, rng.randint(5, 80))
            line = {"parentUuid": parent, "isSidechain": False, "userType": "external", "cwd": cwd,
                    "sessionId": session, "version": "2.0.14", "gitBranch": "main", "type": "user",
                    "message": {"role": "user", "content": content}, "uuid": uid, "timestamp": stamp(t)}
        else:
            msg = "msg_01" + uid.replace("-", "")[:22]
            created = rng.randint(0, 30000)
            # The breakdown adds up to the total, as Claude Code writes it.
            usage = {"input_tokens": rng.randint(1, 2000),
                     "cache_creation_input_tokens": created,
                     "cache_read_input_tokens": rng.randint(0, 150000),
                     "cache_creation": {"ephemeral_5m_input_tokens": created, "ephemeral_1h_input_tokens": 0},
                     "output_tokens": rng.randint(1, 4000), "service_tier": "standard"}
            # One message is often written as several lines (text, then tool use).
            for part in range(rng.choice([1, 1, 2, 3])):
                block = ({"type": "text", "text": prose(rng, rng.randint(10, 200))} if part == 0 else
                         {"type": "tool_use", "id": "toolu_" + uid[:20], "name": "Bash",
                          "input": {"command": prose(rng, 8)}})
                line = {"parentUuid": parent, "isSidechain": False, "userType": "external", "cwd": cwd,
                        "sessionId": session, "version": "2.0.14", "gitBranch": "main",
                        "message": {"id": msg, "type": "message", "role": "assistant", "model": model,
                                    "content": [block], "stop_reason": None, "stop_sequence": None,
                                    "usage": usage},
                        "requestId": "req_" + uid[:24], "type": "assistant", "uuid": uid, "timestamp": stamp(t)}
                text = json.dumps(line, separators=(",", ":")) + "\n"
                size += len(text)
                yield text
            parent = uid
            continue
        parent = uid
        text = json.dumps(line, separators=(",", ":")) + "\n"
        size += len(text)
        yield text


def codex_lines(rng, target, cwd, session, start):
    t = start
    model = rng.choice(["gpt-5-codex", "gpt-5", "o3"])
    head = {"timestamp": stamp(t), "type": "session_meta",
            "payload": {"id": session, "timestamp": stamp(t), "cwd": cwd, "originator": "codex_cli_rs",
                        "cli_version": "0.46.0", "instructions": prose(rng, 300)}}
    yield json.dumps(head, separators=(",", ":")) + "\n"
    size = 0
    total = {"input_tokens": 0, "cached_input_tokens": 0, "output_tokens": 0, "reasoning_output_tokens": 0,
             "total_tokens": 0}
    while size < target:
        t += timedelta(seconds=rng.randint(1, 30))
        kind = rng.random()
        if kind < 0.1:
            line = {"timestamp": stamp(t), "type": "turn_context",
                    "payload": {"cwd": cwd, "approval_policy": "on-request", "model": model, "effort": "medium"}}
        elif kind < 0.6:
            line = {"timestamp": stamp(t), "type": "response_item",
                    "payload": {"type": "function_call_output", "call_id": "call_" + str(rng.getrandbits(48)),
                                "output": prose(rng, int(rng.lognormvariate(5.0, 1.2)))}}
        else:
            last_in = rng.randint(2000, 60000)
            cached = rng.randint(0, last_in)
            last_out = rng.randint(10, 3000)
            total["input_tokens"] += last_in
            total["cached_input_tokens"] += cached
            total["output_tokens"] += last_out
            total["total_tokens"] = total["input_tokens"] + total["output_tokens"]
            line = {"timestamp": stamp(t), "type": "event_msg",
                    "payload": {"type": "token_count",
                                "info": {"total_token_usage": dict(total),
                                         "last_token_usage": {"input_tokens": last_in,
                                                              "cached_input_tokens": cached,
                                                              "output_tokens": last_out},
                                         "model_context_window": 272000},
                                "rate_limits": {"primary": {"used_percent": 12.0, "window_minutes": 300}}}}
        text = json.dumps(line, separators=(",", ":")) + "\n"
        size += len(text)
        yield text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("home")
    ap.add_argument("--megabytes", type=float, default=250)
    ap.add_argument("--files", type=int, default=10000)
    ap.add_argument("--codex-share", type=float, default=0.3)
    ap.add_argument("--seed", type=int, default=14)
    args = ap.parse_args()
    rng = random.Random(args.seed)

    weights = [rng.lognormvariate(0, 1.4) for _ in range(args.files)]
    scale = args.megabytes * 1e6 / sum(weights)
    now = datetime.now(timezone.utc)
    projects = [f"/home/dev/src/project-{i}" for i in range(40)]
    written = planned = 0
    for i, w in enumerate(weights):
        # Each file also makes up for what the ones before fell short of.
        planned += w * scale
        target = max(500, int(planned - written))
        cwd = rng.choice(projects)
        session = str(uuid.UUID(int=rng.getrandbits(128)))
        start = now - timedelta(days=rng.uniform(0, 30))
        if rng.random() < args.codex_share:
            folder = os.path.join(args.home, ".codex/sessions", start.strftime("%Y/%m/%d"))
            path = os.path.join(folder, f"rollout-{start.strftime('%Y-%m-%dT%H-%M-%S')}-{session}.jsonl")
            lines = codex_lines(rng, target, cwd, session, start)
        else:
            folder = os.path.join(args.home, ".claude/projects", cwd.replace("/", "-"))
            path = os.path.join(folder, session + ".jsonl")
            lines = claude_lines(rng, target, cwd, session, start)
        os.makedirs(folder, exist_ok=True)
        with open(path, "w") as f:
            size = 0
            for line in lines:
                if size and size + len(line) > target:
                    break
                f.write(line)
                size += len(line)
            written += size
    print(f"{args.files} files, {written / 1e6:.1f} MB under {args.home}")


if __name__ == "__main__":
    main()
