#pragma once

#include "dsp/kvsp_filter_rbj.h"

// Butterworth sections by the bilinear transform prewarped to the cutoff, in
// double precision: w = 2 pi f, K = w / tan(pi f / fs). The base keeps w and K
// and runs a second-order section whose coefficients it never sets (output 0);
// the subclasses give it a response.
class kvsp_filter_butterworth : public kvsp_filter {
public:
    explicit kvsp_filter_butterworth(float frequencyHz = 1000.f);

    float process(float x) override;
    void recalculate() override { computeTransform(); }

protected:
    void computeTransform();

    double omega = 0.0, K = 0.0;
    kvsp_biquad<double> section;
};

// A double-precision kvsp_first_order_section: the output is rounded to float,
// and one that is zero or subnormal is kept as 0 in the history.
class kvsp_filter_butterworth_first_order : public kvsp_filter_butterworth {
public:
    using kvsp_filter_butterworth::kvsp_filter_butterworth;

    float process(float x) override { return onePole.process(x); }
    void clear() override { onePole.clear(); }
    void bypass(bool on) override;
    void recalculate() override;

protected:
    kvsp_first_order_section<double> onePole;
};

class kvsp_filter_butterworth_first_order_low_pass : public kvsp_filter_butterworth_first_order {
public:
    using kvsp_filter_butterworth_first_order::kvsp_filter_butterworth_first_order;
    void recalculate() override;
};

class kvsp_filter_butterworth_first_order_high_pass : public kvsp_filter_butterworth_first_order {
public:
    using kvsp_filter_butterworth_first_order::kvsp_filter_butterworth_first_order;
    void recalculate() override;
};

// Fourth order as two RBJ stages at the pole Q values 0.54 and 1.31.
template <class Stage>
class kvsp_filter_butterworth_fourth_order : public kvsp_filter {
public:
    kvsp_filter_butterworth_fourth_order() : kvsp_filter(1000.f, 0.707f) {
        stage1.setResonance(0.54f);
        stage2.setResonance(1.31f);
    }

    float process(float x) override { return stage2.process(stage1.process(x)); }
    void clear() override {
        stage1.clear();
        stage2.clear();
    }
    void setFrequency(float f) override {
        frequency = f;
        stage1.setFrequency(f);
        stage2.setFrequency(f);
    }
    void setAudioSamplingRate(float rate) override {
        kvsp_block::setAudioSamplingRate(rate);
        stage1.setAudioSamplingRate(rate);
        stage2.setAudioSamplingRate(rate);
    }

private:
    Stage stage1, stage2;
};

class kvsp_filter_butterworth_fourth_order_low_pass
    : public kvsp_filter_butterworth_fourth_order<kvsp_filter_rbj_low_pass> {};

class kvsp_filter_butterworth_fourth_order_high_pass
    : public kvsp_filter_butterworth_fourth_order<kvsp_filter_rbj_high_pass> {};

// Fifth order: a first-order section, then RBJ stages at Q 0.618 and 1.618.
// The first-order stage has no coefficients until the first frequency change
// or rate, so a fresh cascade outputs 0.
class kvsp_filter_butterworth_fifth_order_low_pass : public kvsp_filter {
public:
    kvsp_filter_butterworth_fifth_order_low_pass();

    float process(float x) override { return stage2.process(stage1.process(firstOrder.process(x))); }
    void clear() override;
    void setFrequency(float f) override;
    void setAudioSamplingRate(float rate) override;

private:
    kvsp_filter_butterworth_first_order_low_pass firstOrder;
    kvsp_filter_rbj_low_pass stage1, stage2;
};
