#!/usr/bin/env python3
"""Makes the book's narration from its own captions, so what is read and what is shown agree.

    tools/narrate.py [--runner build/bin/talvorinda-run] [--all] [--jobs N]

The captions come from the library through the runner's `captions` command. Each caption line is
spoken on its own (English: Festival's HTS voice; Spanish: espeak-ng), trimmed, and the lines are
joined with short pauses, so the start of every line is known exactly. Every file is evened out to
one speech loudness and encoded as mono MP3, with an Info frame that declares its length (so a
cut-off copy is told from a whole one), into assets/mfx/{en,es}/N.mp3; the two language
announcements go to assets/mfx/idiomes/{0,1}.mp3. assets/mfx/manifest.json records, for each file,
the text it speaks, its duration, the start time of each line, and when each word of the text is
heard: "words": [[start, end, firstChar, lastChar], ...], a word being a blank-separated piece of
the text with letters in it, its characters counted in the text as the library holds it (leading
blanks and line breaks included). The word times come from the voices themselves (Festival's word
items of each utterance; espeak-ng's word events through its library) and are shifted by the MP3
coder's delay, so they are as heard. Files whose text and voice match the manifest are kept unless
--all is given; a file that has no word times yet is spoken again for them, and its MP3 is
replaced only if its bytes changed. The speech tools come from `tools/setup.sh voices`.
"""
import argparse
import array
import concurrent.futures
import ctypes
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(REPO, "assets")
MANIFEST = os.path.join(ASSETS, "mfx", "manifest.json")
DEFAULT_RUNNER = os.path.join(REPO, "build", "bin", "talvorinda-run")

RATE = 22050  # Hz: plenty for speech, and what the MP3s are encoded at
LEAD_IN = 0.05  # s of silence before the first line, so the first sound is not clipped by players
TAIL = 0.15  # s after the last line
PAUSE_SENTENCE = 0.55  # s between lines when a line ends a sentence or a clause
PAUSE_WRAP = 0.3  # s when the sentence runs on into the next line (a caption's wrap)
SPEECH_LEVEL_DB = -19.0  # every file's active speech level is brought to this (dBFS)
SILENCE_DB = "-45d"  # below this a line's ends count as silence and are trimmed
# Silence the MP3 coding puts before the first sample, as heard: LAME's own 576 samples, and the
# decoder's 529 unless the file starts with an Info (or Xing) frame, which makes the decoder drop
# its share (measured with the engine's decoder).
ENCODER_DELAY = 576
DECODER_DELAY = 529

# The closing page is narrated in English only.
ENGLISH_ONLY_PAGES = {28}
ANNOUNCEMENTS = [("mfx/idiomes/0.mp3", "en", "English"), ("mfx/idiomes/1.mp3", "es", "Español")]

# Festival's HTS voice, slowed a little for young listeners ("-r" is the engine's speech rate).
FESTIVAL_RATE = 0.85
FESTIVAL_SETUP = ("(begin (voice_cmu_us_slt_arctic_hts)"
                  " (set! hts_engine_params (append hts_engine_params (list (list \"-r\" %s)))))"
                  % FESTIVAL_RATE)
# espeak-ng: a female variant to match the English reader, slow, with small gaps between words.
ESPEAK_ARGS = ["-v", "es+f3", "-s", "135", "-p", "50", "-g", "4"]

# Words the voices would otherwise read letter by letter or mispronounce: how they are said. The
# manifest keeps the caption's spelling.
SPOKEN_FORMS = {"en": {"Hmm": "Hmmm", "Cock-a-doodle-doo": "Cock a doodle doo"}, "es": {}}

VOICES = {
    "en": "festival cmu_us_slt_arctic_hts rate %s" % FESTIVAL_RATE,
    "es": "espeak-ng " + " ".join(ESPEAK_ARGS),
}
for lang, forms in SPOKEN_FORMS.items():
    VOICES[lang] += "".join(", %s as %s" % word for word in forms.items())
# Part of every file's voice signature: changing how files are made remakes them all.
RENDER = "v1 %d Hz, lead %.2f, tail %.2f, pauses %.2f/%.2f, level %.1f dB, lame -b 48 mono" % (
    RATE, LEAD_IN, TAIL, PAUSE_SENTENCE, PAUSE_WRAP, SPEECH_LEVEL_DB)


# -R: sox's dither is seeded, so remaking an unchanged file gives the same bytes (no churn in git).
SOX = ["sox", "-R"]


class NarrationError(Exception):
    pass


def run(cmd, **kw):
    """Runs a tool (never through a shell: caption text is data, not command line)."""
    r = subprocess.run(cmd, capture_output=True, **kw)
    if r.returncode != 0:
        err = r.stderr.decode("utf-8", "replace").strip() if isinstance(r.stderr, bytes) else r.stderr
        raise NarrationError("%s failed (%d): %s" % (cmd[0], r.returncode, err[-400:]))
    return r


def read_captions(runner):
    if not os.access(runner, os.X_OK):
        raise NarrationError("no runner at %s (build it: ninja -C build talvorinda-run, or pass --runner)"
                             % runner)
    out = run([runner, "-e", "captions"], timeout=120).stdout.decode("utf-8")
    try:
        captions = json.loads(out)
    except ValueError as e:
        raise NarrationError("the runner's captions are not JSON (%s)" % e) from None
    if not isinstance(captions, dict):
        raise NarrationError("the runner's captions are not a JSON object")
    pages = {}
    for key, texts in captions.items():
        # Page numbers become file names: accept plain decimal numbers only.
        if not re.fullmatch(r"[1-9][0-9]{0,2}", key):
            raise NarrationError("unexpected page key %r in the runner's captions" % key)
        if not (isinstance(texts, dict) and isinstance(texts.get("en"), str) and isinstance(texts.get("es"), str)):
            raise NarrationError("page %s: captions need 'en' and 'es' strings" % key)
        pages[int(key)] = texts
    return pages


def narration_targets(pages):
    """(book path, language, text) for every file the book plays."""
    targets = []
    for lang in ("en", "es"):
        for page in sorted(pages):
            if lang == "es" and page in ENGLISH_ONLY_PAGES:
                continue
            targets.append(("mfx/%s/%d.mp3" % (lang, page), lang, pages[page][lang]))
    return targets + ANNOUNCEMENTS


def speech_lines(text):
    """The caption's lines as they are read: leading and trailing blanks are not spoken."""
    return [line.strip() for line in text.split("\n")]


def pause_after(line):
    # A line that stops mid-sentence is only the caption's wrap: a shorter breath keeps it one phrase.
    return PAUSE_SENTENCE if re.search(r"[.!?,:;…\"»)—-]$", line) else PAUSE_WRAP


def spoken_form(lang, line):
    for word, said in SPOKEN_FORMS[lang].items():
        line = re.sub(r"\b%s\b" % re.escape(word), said, line)
    return line


def synthesize(lang, line, wav, work):
    """Speaks one line into `wav`; returns its words as (index in line, length, start s, end s)."""
    text_file = os.path.join(work, os.path.basename(wav) + ".txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write(spoken_form(lang, line) + "\n")
    try:
        if lang == "en":
            hook = os.path.join(work, os.path.basename(wav) + ".scm")
            with open(hook, "w", encoding="utf-8") as f:
                f.write(FESTIVAL_WORD_HOOK)
            out = run(["text2wave", "-eval", FESTIVAL_SETUP, "-eval", hook, text_file, "-o", wav], timeout=300)
            return align_english(lang, line, festival_words(out.stdout.decode("utf-8", "replace")))
        run(["espeak-ng", *ESPEAK_ARGS, "-f", text_file, "-w", wav], timeout=300)
    except NarrationError as e:
        # The usual cause is a voice that is not installed, which the tools report only obliquely.
        raise NarrationError("%s (are the voices installed? tools/setup.sh voices)" % e) from None
    return align_spanish(line, Espeak.words(line, text_file, wav))


# Festival: text2wave synthesises each utterance through tts_hooks; this hook, put in front of the
# one that saves the wave, prints every word's first segment start and last segment end, after the
# samples of the utterances before it (the utterances of a line are joined in one wave).
FESTIVAL_WORD_HOOK = """
(define (narrate_words utt)
  (let ((rate (get_param 'sample_rate (wave.info (utt.wave utt)) 1)))
    (mapcar
     (lambda (w)
       (format t "narrate-word %s %f %f\\n" (item.name w)
               (+ (/ totalnumsamples rate) (item.feat w "R:SylStructure.daughter1.daughter1.segment_start"))
               (+ (/ totalnumsamples rate) (item.feat w "R:SylStructure.daughtern.daughtern.segment_end"))))
     (utt.relation.items utt 'Word)))
  utt)
(set! tts_hooks (list utt.synth narrate_words save_record_wave_fp))
"""


def festival_words(stdout):
    """[(spoken word, start s, end s)] from text2wave's output with FESTIVAL_WORD_HOOK."""
    words = []
    for line in stdout.splitlines():
        parts = line.split(" ")
        if parts[0] == "narrate-word" and len(parts) == 4:
            words.append((parts[1], float(parts[2]), float(parts[3])))
    return words


class _EspeakEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("unique_identifier", ctypes.c_uint), ("text_position", ctypes.c_int),
                ("length", ctypes.c_int), ("audio_position", ctypes.c_int), ("sample", ctypes.c_int),
                ("user_data", ctypes.c_void_p), ("id", ctypes.c_char * 8)]


class Espeak:
    """espeak-ng's library, for the word events its command line does not give. Each line is spoken
    in a process of its own with the command line's settings, as the command line does (the library
    keeps state from one text to the next), and the samples are checked against the command line's
    file, so the times belong to exactly the audio that is used."""
    EVENT_LIST_END, EVENT_WORD, EVENT_PHONEME = 0, 1, 7
    RATE, PITCH, WORDGAP = 1, 3, 7  # espeak_PARAMETER
    SYNCHRONOUS = 2  # AUDIO_OUTPUT_SYNCHRONOUS
    PHONEME_EVENTS = 1  # espeakINITIALIZE_PHONEME_EVENTS
    CHARS_UTF8, END_PAUSE = 1, 0x1000

    @staticmethod
    def words(line, text_file, wav):
        """[(first character in line, characters, start s, end s)] for `line` as espeak-ng speaks it."""
        out = run([sys.executable, os.path.abspath(__file__), "--espeak-words", text_file, wav], timeout=300)
        return [tuple(w) for w in json.loads(out.stdout)]

    @classmethod
    def speak(cls, text_file, wav):
        """In the child process: speaks the file's text, checks it against `wav`, prints the words."""
        try:
            lib = ctypes.CDLL("libespeak-ng.so.1")
        except OSError as e:
            raise NarrationError("no espeak-ng library (%s): tools/setup.sh voices" % e) from None
        if lib.espeak_Initialize(cls.SYNCHRONOUS, 0, None, cls.PHONEME_EVENTS) <= 0:
            raise NarrationError("espeak-ng's library would not start")
        voice, rate, pitch, gap = ESPEAK_ARGS[1], ESPEAK_ARGS[3], ESPEAK_ARGS[5], ESPEAK_ARGS[7]
        if lib.espeak_SetVoiceByName(voice.encode()) != 0:
            raise NarrationError("espeak-ng has no voice %s: tools/setup.sh voices" % voice)
        for parameter, value in ((cls.RATE, rate), (cls.PITCH, pitch), (cls.WORDGAP, gap)):
            lib.espeak_SetParameter(parameter, int(value), 0)
        pcm = array.array("h")
        events = []

        def take(data, count, event):
            if data and count > 0:
                pcm.extend(data[:count])
            i = 0
            while event[i].type != cls.EVENT_LIST_END:
                e = event[i]
                events.append((e.type, e.text_position, e.length, e.sample, bytes(e.id).split(b"\0")[0]))
                i += 1
            return 0

        callback = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int,
                                    ctypes.POINTER(_EspeakEvent))(take)
        lib.espeak_SetSynthCallback(callback)
        with open(text_file, "rb") as f:
            text = f.read() + b"\0"
        if lib.espeak_Synth(text, len(text), 0, 1, 0, cls.CHARS_UTF8 | cls.END_PAUSE, None, None) != 0:
            raise NarrationError("espeak-ng's library could not speak %s" % text_file)
        lib.espeak_Synchronize()
        with wave.open(wav, "rb") as w:
            if w.readframes(w.getnframes()) != pcm.tobytes():
                raise NarrationError("espeak-ng's library and command line speak %s differently" % text_file)
            sample_rate = w.getframerate()
        words = []
        for i, (kind, position, length, sample, _) in enumerate(events):
            if kind != cls.EVENT_WORD or length == 0:
                continue  # espeak-ng also marks some clause breaks as empty words
            # The word ends where the next pause or word begins.
            end = next((s for k, _, _, s, name in events[i + 1:]
                        if k == cls.EVENT_WORD or (k == cls.EVENT_PHONEME and name.startswith(b"_"))), len(pcm))
            words.append((position - 1, length, sample / sample_rate, end / sample_rate))  # counted from 1
        print(json.dumps(words))


def caption_words(text):
    """[(firstChar, lastChar)] of the text's words: blank-separated pieces with a letter or digit."""
    return [(m.start(), m.end() - 1) for m in re.finditer(r"\S+", text) if re.search(r"\w", m.group())]


def letters(word):
    return re.sub(r"[\W_]", "", word.lower())


def align_english(lang, line, spoken):
    """[(index in line, length, start, end)]: the caption's words of `line`, each timed by the voice's
    words that say it (a spoken form may say one written word as several)."""
    out = []
    queue = [w for w in spoken if letters(w[0])]
    for first, last in caption_words(line):
        wanted = letters(spoken_form(lang, line[first:last + 1]))
        said, start, end = "", None, None
        while queue and len(said) < len(wanted):
            name, s, e = queue.pop(0)
            said += letters(name)
            start = s if start is None else start
            end = e
        if said != wanted:
            raise NarrationError("the voice's words do not match %r (said %r for %r)" % (line, said, wanted))
        out.append((first, last - first + 1, start, end))
    if queue:
        raise NarrationError("the voice says more words than %r has" % line)
    return out


def align_spanish(line, events):
    """The caption's words of `line` timed by espeak-ng's word events inside each of them."""
    out = []
    for first, last in caption_words(line):
        inside = [e for e in events if first <= e[0] <= last]
        if not inside:
            raise NarrationError("espeak-ng gave no word event for %r in %r" % (line[first:last + 1], line))
        out.append((first, last - first + 1, inside[0][2], inside[-1][3]))
    if sum(1 for e in events if not any(f <= e[0] <= l for f, l in caption_words(line))):
        raise NarrationError("espeak-ng spoke a word outside the words of %r" % line)
    return out


def check_words(text, words, duration):
    """Refuses word times that do not fit the file and the caption (the library would ignore them)."""
    expected = caption_words(text)
    if [(w[2], w[3]) for w in words] != expected:
        raise NarrationError("word times do not cover the words of %r in order" % text)
    previous_end = 0.0
    for start, end, first, last in words:
        if not (0 <= start < end <= duration):
            raise NarrationError("word %r at %.3f-%.3f s falls outside the file (%.3f s)"
                                 % (text[first:last + 1], start, end, duration))
        if start < previous_end:
            raise NarrationError("word %r at %.3f s overlaps the word before" % (text[first:last + 1], start))
        previous_end = end


def coder_delay(mp3):
    """Seconds from the start of the decoded sound to the first sample of the WAV it was made from."""
    with open(mp3, "rb") as f:
        first_frame = f.read(64)
    tagged = b"Info" in first_frame or b"Xing" in first_frame
    return (ENCODER_DELAY + (0 if tagged else DECODER_DELAY)) / RATE


def samples(wav):
    return int(run(["soxi", "-s", wav], text=True).stdout.strip())


def speech_level(wav):
    """Active speech level in dBFS: the RMS of the 20 ms frames within 35 dB of the loudest one.

    The pauses between words and lines are left out, so a page with more pauses is not made louder
    than a page without (which a whole-file RMS or a peak normalisation would do)."""
    with wave.open(wav, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise NarrationError("%s: expected 16-bit mono" % wav)
        pcm = array.array("h", w.readframes(w.getnframes()))
        rate = w.getframerate()
    if sys.byteorder != "little":
        pcm.byteswap()
    size = rate // 50
    frames = [sum(x * x for x in pcm[i:i + size]) / size for i in range(0, len(pcm) - size + 1, size)]
    loudest = max(frames, default=0)
    active = [f for f in frames if f >= loudest * 10 ** (-35 / 10)]
    if loudest <= 0:
        raise NarrationError("%s is silent" % wav)
    return 10 * math.log10(sum(active) / len(active) / 32768 ** 2)


def silence(seconds, wav):
    run([*SOX, "-n", "-r", str(RATE), "-c", "1", "-b", "16", wav, "trim", "0", "%.4f" % seconds])


def render(book_path, lang, text, work):
    """Speaks `text` line by line into work/, returns (mp3 file, duration s, line start times, words)."""
    stem = os.path.join(work, book_path.replace("/", "_")[:-4])
    pieces = []
    speech = []
    starts = []
    words = []
    position = 0  # samples
    lines = speech_lines(text)
    line_offsets = [m.start() for m in re.finditer(r"^", text, re.M)]

    def add(wav):
        nonlocal position
        pieces.append(wav)
        position += samples(wav)

    lead = stem + "_lead.wav"
    silence(LEAD_IN, lead)
    add(lead)
    for i, line in enumerate(lines):
        starts.append(round(position / RATE, 3))
        if not line:
            continue  # an empty line is shown but has nothing to read
        raw = "%s_%d_raw.wav" % (stem, i)
        line_words = synthesize(lang, line, raw, work)
        trimmed = "%s_%d.wav" % (stem, i)
        # Mono at the book's rate; silence cut from both ends (reverse, cut the start, reverse back).
        convert = [*SOX, raw, "-b", "16", trimmed, "remix", "-", "rate", "-v", str(RATE)]
        cut_start = ["silence", "1", "0.01", SILENCE_DB]
        run([*convert, *cut_start, "reverse", *cut_start, "reverse"])
        if samples(trimmed) < RATE // 10:
            raise NarrationError("%s: line %d (%r) came out silent" % (book_path, i + 1, line))
        # How much the start's cut took: the same steps without it, and with it alone.
        whole, front = trimmed + ".whole.wav", trimmed + ".front.wav"
        run([*convert[:5], whole, *convert[6:]])
        run([*convert[:5], front, *convert[6:], *cut_start])
        cut = (samples(whole) - samples(front)) / RATE
        length = samples(trimmed) / RATE
        offset = line_offsets[i] + len(text.split("\n")[i]) - len(text.split("\n")[i].lstrip())
        for first, count, start, end in line_words:
            start, end = (min(max(t - cut, 0.0), length) for t in (start, end))
            words.append([position / RATE + start, position / RATE + end, offset + first, offset + first + count - 1])
        add(trimmed)
        speech.append(trimmed)
        if any(rest for rest in lines[i + 1:]):
            gap = "%s_%d_gap.wav" % (stem, i)
            silence(pause_after(line), gap)
            add(gap)
    if not speech:
        raise NarrationError("%s: nothing to read in %r" % (book_path, text))
    tail = stem + "_tail.wav"
    silence(TAIL, tail)
    add(tail)

    speech_only = stem + "_speech.wav"
    if len(speech) > 1:
        run([*SOX, *speech, speech_only])
    else:
        shutil.copyfile(speech[0], speech_only)
    gain_db = SPEECH_LEVEL_DB - speech_level(speech_only)
    joined = stem + ".wav"
    # -l: a limiter stops the rare peak from clipping after the gain.
    run([*SOX, *pieces, joined, "gain", "-l", "%.2f" % gain_db])
    mp3 = stem + ".mp3"
    run(["lame", "--quiet", "-m", "m", "-b", "48", "--resample", "22.05", joined, mp3])
    add_length_header(mp3)
    delay = coder_delay(mp3)
    words = [[round(start + delay, 3), round(end + delay, 3), first, last] for start, end, first, last in words]
    duration = round(samples(joined) / RATE, 3)
    check_words(text, words, duration)
    return mp3, duration, starts, words


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


# MPEG audio layer III: kbit/s by bitrate index, Hz by sample-rate index, per version (header bits).
MP3_BITRATES = {3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
                2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
MP3_RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}


def mp3_frame_length(header):
    """Bytes of the layer III frame starting with this 4-byte header, or None if it is no such frame."""
    if header[0] != 0xFF or header[1] & 0xE0 != 0xE0 or (header[1] >> 1) & 3 != 1:
        return None
    version, bitrate, rate = (header[1] >> 3) & 3, header[2] >> 4, (header[2] >> 2) & 3
    if version == 1 or bitrate in (0, 15) or rate == 3:
        return None
    kbits = MP3_BITRATES[3 if version == 3 else 2][bitrate]
    per_frame = 144 if version == 3 else 72
    return per_frame * kbits * 1000 // MP3_RATES[version][rate] + ((header[2] >> 1) & 1)


def crc16(data):
    """CRC-16 as the encoder's extension of the Info frame uses it (polynomial 0x8005, reflected)."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def add_length_header(path):
    """Puts an Info frame (frame count and byte count) before the audio of a CBR MP3, so that a
    player can tell a cut-off file from a complete one. lame writes none at our small bitrate: its
    full tag does not fit in a 48 kbit/s frame. The audio frames stay byte for byte as they were;
    a file that already has an Info or Xing frame is left alone."""
    with open(path, "rb") as f:
        data = f.read()
    frames, at = 0, 0
    while at + 4 <= len(data):
        length = mp3_frame_length(data[at:at + 4])
        if length is None or at + length > len(data):
            break
        frames, at = frames + 1, at + length
    first = data[:4]
    if frames == 0 or mp3_frame_length(first) is None:
        raise NarrationError("%s: no MPEG layer III frames to describe" % path)
    mono = first[3] >> 6 == 3
    side_info = (17 if mono else 32) if (first[1] >> 3) & 3 == 3 else (9 if mono else 17)
    if data[4 + side_info:8 + side_info] in (b"Info", b"Xing"):
        return
    # The same stream parameters as the audio, without padding or CRC.
    header = bytes([first[0], first[1] | 1, first[2] & ~2 & 0xFF, first[3]])
    size = mp3_frame_length(header)
    total = size + len(data)
    tag = header + bytes(side_info) + b"Info" + (3).to_bytes(4, "big") + frames.to_bytes(4, "big") + total.to_bytes(4, "big")
    # The encoder's extension, with no delay or padding to trim: decoders that honour it (and
    # those that honour only the Info frame) then all drop just their own decoding delay, so the
    # sound starts at the same sample whichever decodes it.
    tag += (b"LAME3.100" + bytes([0x01, 0]) + bytes(8) + bytes([0, 48]) + bytes(3) + bytes(4)
            + total.to_bytes(4, "big") + crc16(data).to_bytes(2, "big"))
    tag += crc16(tag).to_bytes(2, "big")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(tag + bytes(size - len(tag)) + data)
    os.replace(tmp, path)


def load_manifest():
    try:
        with open(MANIFEST, encoding="utf-8") as f:
            return json.load(f).get("files", {})
    except FileNotFoundError:
        return {}


def save_manifest(entries, order):
    files = {path: entries[path] for path in order if path in entries}
    tmp = MANIFEST + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        # One field per line and each list of line times on one line: short, readable diffs.
        items = []
        for path, entry in files.items():
            fields = ",\n".join("   %s: %s" % (json.dumps(k), json.dumps(v, ensure_ascii=False))
                                 for k, v in entry.items())
            items.append("  %s: {\n%s\n  }" % (json.dumps(path), fields))
        f.write('{\n "files": {\n' + ",\n".join(items) + "\n }\n}\n")
    os.replace(tmp, MANIFEST)


def check_tools():
    """The speech tools are installed only for those who make the narration."""
    tools = ("text2wave", "espeak-ng", "sox", "soxi", "lame")
    if all(shutil.which(t) for t in tools):
        return
    subprocess.run([os.path.join(REPO, "tools", "setup.sh"), "voices"], check=False)
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        raise NarrationError("missing %s: tools/setup.sh voices could not install them" % ", ".join(missing))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--espeak-words":
        try:
            Espeak.speak(sys.argv[2], sys.argv[3])
        except NarrationError as e:
            print(e, file=sys.stderr)
            return 1
        return 0
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", default=DEFAULT_RUNNER, help="the headless runner (default: %(default)s)")
    parser.add_argument("--all", action="store_true", help="remake every file, not only changed ones")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()

    try:
        check_tools()
        targets = narration_targets(read_captions(args.runner))
    except NarrationError as e:
        print("narrate: %s" % e, file=sys.stderr)
        return 1
    order = [path for path, _, _ in targets]
    entries = {p: e for p, e in load_manifest().items() if p in order}  # drops files the book no longer plays

    def up_to_date(path, lang, text):
        e = entries.get(path)
        return (e is not None and e.get("text") == text and e.get("voice") == VOICES[lang] + "; " + RENDER
                and "words" in e and os.path.isfile(os.path.join(ASSETS, path)))

    todo = [t for t in targets if args.all or not up_to_date(*t)]
    print("narrate: %d of %d files to make" % (len(todo), len(targets)))
    failed = 0
    with tempfile.TemporaryDirectory(prefix="narrate-") as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = {pool.submit(render, path, lang, text, work): (path, lang, text) for path, lang, text in todo}
        for job in concurrent.futures.as_completed(jobs):
            path, lang, text = jobs[job]
            try:
                mp3, duration, starts, words = job.result()
            except NarrationError as e:
                print("narrate: %s" % e, file=sys.stderr)
                failed += 1
                continue
            destination = os.path.join(ASSETS, path)
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            same = os.path.isfile(destination) and same_bytes(mp3, destination)
            if not same:
                # Copy next to the destination first, so a file is never seen half written.
                shutil.copyfile(mp3, destination + ".tmp")
                os.replace(destination + ".tmp", destination)
            entries[path] = {"text": text, "voice": VOICES[lang] + "; " + RENDER,
                             "duration": duration, "lines": starts, "words": words}
            # Saved after every file: an interrupted run keeps what it finished.
            save_manifest(entries, order)
            print("  %-20s %6.2f s  %s%s" % (path, duration, " ".join("%.2f" % s for s in starts),
                                            "  (audio unchanged)" if same else ""))
    save_manifest(entries, order)
    if failed:
        print("narrate: %d files failed" % failed, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
