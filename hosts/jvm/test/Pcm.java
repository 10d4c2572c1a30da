/**
 * Comparing pulled sound with a reference decode: both interleaved stereo at one rate, as floats
 * in [-1, 1]. A match finds where the reference starts in the pulled sound by the best correlation
 * within a short delay.
 */
final class Pcm {
    private Pcm() {}

    /** Where the reference's frame 0 lies in the pulled sound, in frames, how well they agree there, and the reference as it matched. */
    record Match(int offset, double correlation, float[] ref) {}

    static final double LOUD = 0.05;  // of the sound's own peak: the start of speech, not the hiss before it

    static double peak(float[] pcm, int fromFrame, int toFrame) {
        double p = 0;
        for (int i = fromFrame * 2; i < Math.min(toFrame * 2, pcm.length); i++) p = Math.max(p, Math.abs(pcm[i]));
        return p;
    }

    /** The first frame at or after fromFrame louder than LOUD of the peak up to toFrame, or -1. */
    static int onset(float[] pcm, int fromFrame, int toFrame) {
        double threshold = LOUD * peak(pcm, fromFrame, toFrame);
        if (threshold == 0) return -1;
        for (int f = fromFrame; f < toFrame && 2 * f + 1 < pcm.length; f++)
            if (Math.abs(pcm[2 * f]) > threshold || Math.abs(pcm[2 * f + 1]) > threshold) return f;
        return -1;
    }

    /** Pearson correlation of frames [refFrom, refFrom + frames) of ref with the pulled sound at offset. */
    static double correlation(float[] pulled, int offset, float[] ref, int refFrom, int frames) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        int n = 0;
        for (int f = refFrom; f < refFrom + frames; f++) {
            int p = offset + f;
            if (p < 0 || 2 * p + 1 >= pulled.length || 2 * f + 1 >= ref.length) continue;
            for (int c = 0; c < 2; c++) {
                double a = pulled[2 * p + c], b = ref[2 * f + c];
                sa += a;
                sb += b;
                saa += a * a;
                sbb += b * b;
                sab += a * b;
                n++;
            }
        }
        if (n == 0) return 0;
        double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
        return va <= 0 || vb <= 0 ? 0 : cov / Math.sqrt(va * vb);
    }

    /**
     * Where the reference, played from its beginning, starts in the pulled sound: searched from
     * pulled frame `from` (a few frames before, for rounding) to `latest` frames after it, over
     * `frames` frames of the reference from its first loud one. A coarse pass on a third of the
     * window finds the place; a fine pass on all of it finds the frame and the phase.
     */
    static Match match(float[] pulled, int from, float[][] phases, int frames, int latest) {
        float[] first = phases[0];
        int refOnset = onset(first, 0, first.length / 2);
        if (refOnset < 0) return new Match(from, 0, first);
        Match coarse = new Match(from, -2, first);
        for (int offset = from - 4; offset <= from + latest; offset += 4) {
            double c = correlation(pulled, offset, first, refOnset, frames / 3);
            if (c > coarse.correlation()) coarse = new Match(offset, c, first);
        }
        Match best = new Match(coarse.offset(), -2, first);
        for (float[] ref : phases)
            for (int offset = coarse.offset() - 8; offset <= coarse.offset() + 8; offset++) {
                double c = correlation(pulled, offset, ref, refOnset, frames);
                if (c > best.correlation()) best = new Match(offset, c, ref);
            }
        return best;
    }

    /**
     * The reference at `from` Hz as the pulled sound has it at `to` Hz: by linear interpolation, as
     * the library converts, at eight phases, since where the library's conversion falls between two
     * source frames depends on when the sound started.
     */
    static float[][] phases(float[] pcm, int from, int to) {
        if (from == to) return new float[][] {pcm};
        float[][] out = new float[8][];
        for (int p = 0; p < 8; p++) out[p] = resample(pcm, from, to, p / 8.0);
        return out;
    }

    /** Stereo frames at `from` Hz at `to` Hz, by linear interpolation starting `phase` source frames in. */
    static float[] resample(float[] pcm, int from, int to, double phase) {
        int frames = pcm.length / 2, outFrames = (int) ((long) (frames - 1) * to / from);
        float[] out = new float[outFrames * 2];
        for (int k = 0; k < outFrames; k++) {
            double at = phase + (double) k * from / to;
            int a = Math.min((int) at, frames - 1);
            int b = Math.min(a + 1, frames - 1);
            float t = (float) (at - a);
            for (int c = 0; c < 2; c++) out[2 * k + c] = pcm[2 * a + c] + (pcm[2 * b + c] - pcm[2 * a + c]) * t;
        }
        return out;
    }

    /** The last frame in [fromFrame, toFrame) with any sample above `level`, or fromFrame - 1. */
    static int lastSound(float[] pcm, int fromFrame, int toFrame, double level) {
        for (int f = Math.min(toFrame, pcm.length / 2) - 1; f >= fromFrame; f--)
            if (Math.abs(pcm[2 * f]) > level || Math.abs(pcm[2 * f + 1]) > level) return f;
        return fromFrame - 1;
    }
}
